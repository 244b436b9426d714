# The deal's benchmark, a program of its own and not a test: novenix_bench_deal [DEALS]
# Prints the compute time of a deal on the real window (median over DEALS deals, 41 unless
# given) and the reveal's duration against its floor of 81 pauses of 5 ms, measured in the
# same run.
qt_add_executable(novenix_bench_deal ${CMAKE_CURRENT_SOURCE_DIR}/bench/deal.cpp)
target_link_libraries(novenix_bench_deal PRIVATE novenix_core Qt6::Test)
novenix_target_options(novenix_bench_deal)
