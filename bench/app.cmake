# benchmarks of app are listed here
