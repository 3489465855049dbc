# Kill trials and injected faults, included by the top CMakeLists.txt: test programs
# defined in the top directory share its precompiled header (Qt's test library defines
# the build directory into every test program). Integration tests: normal build only.

if(NOT NIMU_SANITIZE)
    add_executable(killtrials tests/reliability/killtrials.cpp)
    target_link_libraries(killtrials PRIVATE nimu_core)
    add_test(NAME killtrials COMMAND killtrials --trials 1000)
    # The longest test: started first, so the others run beside it.
    set_tests_properties(killtrials PROPERTIES LABELS integration TIMEOUT 600 COST 1000)
endif()

# Injected faults: unit tests, run in both builds (with the sanitizer settings of every
# other test program in the sanitizer build). The fault helpers are compiled once for both.
add_library(nimu_faults OBJECT tests/reliability/faults.cpp tests/reliability/syscallshim.cpp)
nimu_test_code(nimu_faults)
target_link_libraries(nimu_faults PUBLIC nimu_platform ${CMAKE_DL_LIBS})
set_target_properties(nimu_faults PROPERTIES AUTOMOC OFF)

nimu_test(tst_faults SOURCES tests/reliability/tst_faults.cpp LIBS nimu_core nimu_faults)
nimu_test(tst_window_faults SOURCES tests/reliability/tst_window_faults.cpp LIBS nimu_gui nimu_faults)
target_include_directories(tst_window_faults PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui)

# Files changed behind the program's back.
nimu_test(tst_external SOURCES tests/reliability/tst_external.cpp LIBS nimu_gui)
target_include_directories(tst_external PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui)
