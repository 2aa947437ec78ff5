# The station loop's timing: passes per second against a bare yield loop, idle and with a
# competing process on the same core.
didada_add_bench(bench_loop SOURCES loop_bench.cpp LIBS didada_loop didada_receive didada_transmit didada_settings)
