# benchmarks of transmit are listed here
