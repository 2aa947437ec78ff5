didada_add_bench(bench_journal SOURCES journal_bench.cpp LIBS didada_journal)
