# benchmarks of settings are listed here
