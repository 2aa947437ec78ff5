didada_add_bench(bench_journal SOURCES journal_bench.cpp LIBS didada_journal)

# The same through the journal memo, as the station appends an entry (Qt, offscreen).
if(DIDADA_GUI)
  add_executable(bench_journal_memo journal_memo_bench.cpp)
  target_link_libraries(bench_journal_memo PRIVATE didada_gui benchmark::benchmark)
endif()
