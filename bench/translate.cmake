# benchmarks of translate are listed here
