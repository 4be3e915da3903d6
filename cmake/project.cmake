# Shared build settings of the product, the stand-ins and the tests.

# The oldest Windows the program supports, stated here once: the system headers declare nothing
# newer (what newer systems add is bound at run time), the manifest's supportedOS list
# (res/app.manifest.in) starts with it, and the README and the portable package's text name it.
# The library code's paths for still older systems are bound at run time too.
set(OLDEST_WINDOWS_VERSION 0x0600)
set(OLDEST_WINDOWS_NAME "Windows Vista")

add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
                        _WIN32_WINNT=${OLDEST_WINDOWS_VERSION} WINVER=${OLDEST_WINDOWS_VERSION} _WIN32_IE=0x0700)
if(MSVC)
  # Static runtime: nothing but system DLLs beside the executable.
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  add_compile_options(/utf-8)
  set(PRODUCT_WARNINGS /W4 /WX /wd4100)
  set(PRODUCT_CODE_GENERATION /Oy-)
  set(UNICODE_ENTRY_OPTION "")
else()
  # DWARF 4: Wine's dbghelp does not read gcc 12's default DWARF 5, and crash reports need names.
  add_compile_options(-gdwarf-4)
  # The system's own printf conventions (%s wide in wide functions, %I64u), as with MSVC, instead
  # of mingw's C99 replacements that libstdc++ would otherwise select.
  add_compile_definitions(__USE_MINGW_ANSI_STDIO=0)
  add_link_options(-static -static-libgcc -static-libstdc++)
  set(PRODUCT_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers -Wno-cast-function-type)
  # The product throws nothing: no unwind tables for it (the stripped executable stays small), and
  # frame pointers, so that a crash report can walk the stack without debug information (the
  # system's dbghelp on Windows reads no DWARF).
  set(PRODUCT_CODE_GENERATION -fno-exceptions -fno-asynchronous-unwind-tables -fno-omit-frame-pointer)
  # Small code, each function in a section of its own so that the linker leaves out what nothing
  # calls: the whole image is mapped at every start, and it is shipped. (Data sections of their
  # own would move the large zero-filled objects from .bss into the file.) Nothing asks for a
  # type at run time and nothing is thrown, so no type information is kept.
  list(APPEND PRODUCT_CODE_GENERATION -Os -ffunction-sections -fno-rtti)
  # The runtime's default handler for std::terminate prints the name of the exception's type,
  # which brings the whole C++ name demangler (about 50 KB) into the image, for a program without
  # a console that installs its own handler (the crash handler's) first thing: plain abort(),
  # which the default handler ends with anyway, takes its place (GNU ld; lld has no --defsym).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(SMALL_TERMINATE_OPTION -Wl,--defsym,__ZN9__gnu_cxx27__verbose_terminate_handlerEv=_abort)
  endif()
  set(PRODUCT_LINK_OPTIONS -Wl,--gc-sections ${SMALL_TERMINATE_OPTION})
  set(UNICODE_ENTRY_OPTION -municode)
endif()

# System libraries that every Windows version has; optional ones are bound at run time.
add_library(winsys INTERFACE)
target_link_libraries(winsys INTERFACE user32 gdi32 comctl32 comdlg32 shell32 advapi32 ole32 oleaut32 uuid version)

function(product_target target)
  target_compile_options(${target} PRIVATE ${PRODUCT_WARNINGS} ${PRODUCT_CODE_GENERATION})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE ${PRODUCT_LINK_OPTIONS})
  endif()
endfunction()

# A subsystem is the static library of the .cpp files in src/<name>/ (src/app/Main.cpp is the entry
# of the executable and stays out). Until a folder has sources it is an interface library.
function(add_subsystem name)
  # Lowest first: a library builds only on libraries declared before it.
  foreach(lower ${ARGN})
    if(NOT TARGET ${lower})
      message(FATAL_ERROR "${name} builds on ${lower}, which is not declared before it")
    endif()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/src/app/Main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN} winsys)
    product_target(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN} winsys)
  endif()
endfunction()

# Windows path (Z: drive under Wine) of a build-tree file.
function(wine_path out unix_path)
  string(REPLACE "/" "\\" p "${unix_path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()
