# benchmarks of journal are listed here
