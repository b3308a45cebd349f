# Debug information is kept whole but stored compressed: a hundred test programs that each carry
# the app's libraries would otherwise take gigabytes, which a build machine's disk may not have.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
check_cxx_compiler_flag("-gz=zlib" VESK_HAS_COMPRESSED_DEBUG_INFO)
check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" VESK_LINKER_COMPRESSES_DEBUG_INFO)
if(VESK_HAS_COMPRESSED_DEBUG_INFO)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-gz=zlib>")
endif()
if(VESK_LINKER_COMPRESSES_DEBUG_INFO)
  add_link_options("-Wl,--compress-debug-sections=zlib")
endif()
