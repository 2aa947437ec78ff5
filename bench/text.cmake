# benchmarks of text are listed here
