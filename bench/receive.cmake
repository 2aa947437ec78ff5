# benchmarks of receive are listed here
