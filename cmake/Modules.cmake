# orlune_link_items(OUT item...): the items as they are to be linked. A module declared with
# REGISTERS is linked whole (every object file kept): its classes register with the object
# factory from file-static entries, and the linker would drop the object file of a class that
# no code names, so the class would never register.
function(orlune_link_items out)
  get_property(whole GLOBAL PROPERTY ORLUNE_WHOLE_MODULES)
  set(items)
  foreach(item IN LISTS ARGN)
    if(item IN_LIST whole)
      list(APPEND items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${item}>")
    else()
      list(APPEND items ${item})
    endif()
  endforeach()
  set(${out} ${items} PARENT_SCOPE)
endfunction()

# orlune_module(NAME [REGISTERS] DIRS dir... LINKS target... [PRIVATE_LINKS target...])
# One static library per subsystem, made of every source below its folders. LINKS are the
# modules below and the libraries whose types its headers name (public); PRIVATE_LINKS the
# libraries only its sources use. A module without sources yet is an interface target, so
# that the modules above can name it.
function(orlune_module name)
  cmake_parse_arguments(M "REGISTERS" "" "DIRS;LINKS;PRIVATE_LINKS" ${ARGN})
  orlune_link_items(links ${M_LINKS})
  set(sources)
  foreach(dir IN LISTS M_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${links})
    target_link_libraries(${name} PRIVATE ${M_PRIVATE_LINKS})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
    if(M_REGISTERS)
      set_property(GLOBAL APPEND PROPERTY ORLUNE_WHOLE_MODULES ${name})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${links} ${M_PRIVATE_LINKS})
  endif()
endfunction()

# orlune_tests(FOLDER MODULE [EACH_TEST [ALONE FILTER]]): one GoogleTest program per module, from
# tests/FOLDER/*.cpp. EACH_TEST: every test in a process of its own in the sanitizer build too.
# The game's tests fork children that start the whole engine; a child forked from a process whose
# GL driver already runs its threads can wait forever on them. ALONE: the tests the GoogleTest
# filter picks run while no other test does: two copies of the game racing for the saved data
# measure the store's lock waits, which a machine crowded with other tests stretches past what a
# save waits (each copy derives its key for seconds there).
function(orlune_tests folder module)
  cmake_parse_arguments(T "EACH_TEST" "ALONE" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # tests/common holds the entry point and the helpers every suite shares (the headless GL context).
  file(GLOB common CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/common/*.cpp)
  set(exe ${folder}_tests)
  add_executable(${exe} ${sources} ${common})
  orlune_link_items(linked ${module})
  # The shared helpers make their GL context through EGL and write compressed layouts with zlib.
  target_link_libraries(${exe} PRIVATE ${linked} GTest::gtest GTest::gmock PkgConfig::EGL ZLIB::ZLIB)
  target_compile_options(${exe} PRIVATE -Wall -Wextra)
  target_compile_definitions(${exe} PRIVATE
    ORLUNE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/")
  if(ORLUNE_SANITIZE AND NOT T_EACH_TEST)
    # Under the sanitizers a process start costs far more than most tests, so the whole
    # program runs as one test; the normal build still runs every test in a process of its own.
    add_test(NAME ${exe} COMMAND ${exe})
  elseif(T_ALONE)
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${T_ALONE}")
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 TEST_FILTER "${T_ALONE}" PROPERTIES RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
