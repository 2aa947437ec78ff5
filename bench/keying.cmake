# Keying accuracy on the loopback port, measured through the key log, side by side with the
# libcw generator's keying callback at the shortest unit libcw allows. libcw is a
# benchmark-only dependency: nothing of the station links it.
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(LIBCW IMPORTED_TARGET libcw)
endif()
add_executable(bench_keying keying_accuracy.cpp)
target_link_libraries(bench_keying PRIVATE didada_loop didada_receive didada_transmit didada_settings)
if(LIBCW_FOUND)
  target_link_libraries(bench_keying PRIVATE PkgConfig::LIBCW)
  target_compile_definitions(bench_keying PRIVATE DIDADA_HAVE_LIBCW=1)
endif()
