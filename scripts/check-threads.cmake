# cmake -DSOURCE_DIR=<repo> -P check-threads.cmake
# Fails when a file of src/ outside src/io/ starts a thread of its own. Every thread of the
# program comes from one of the three helpers of src/io/ (the job runner, the leavable thread,
# the split pass), each with its one stated lifetime, so a new thread is one of those or a
# reason to add a fourth there. Naming the type for what it tells (std::thread::id,
# std::thread::hardware_concurrency) is fine; comments are not read.
set(starts "std::j?thread([^:a-zA-Z_]|$)|QThread|QtConcurrent|pthread_create|std::async")
set(count 0)
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(file IN LISTS files)
  file(RELATIVE_PATH rel ${SOURCE_DIR}/src ${file})
  if(rel MATCHES "^io/")
    continue()
  endif()
  file(STRINGS ${file} lines REGEX "${starts}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^//")
      continue()
    endif()
    # One plain line each, printed at once: a source line may hold a list separator.
    message("${rel}: ${line}")
    math(EXPR count "${count} + 1")
  endforeach()
endforeach()
if(count GREATER 0)
  message(FATAL_ERROR "${count} thread starts outside src/io/")
endif()
message(STATUS "Every thread is started in src/io/")
