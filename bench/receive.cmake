didada_add_bench(bench_receive SOURCES receive_bench.cpp LIBS didada_receive)
