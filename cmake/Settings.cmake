# One settings target that every library, tool, test and benchmark links.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_AUTOMOC OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_library(tavon_settings INTERFACE)
target_compile_options(tavon_settings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                                -Wold-style-cast -Wcast-align -Woverloaded-virtual)
target_compile_definitions(tavon_settings INTERFACE QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII
                                                    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(TAVON_WERROR)
  target_compile_options(tavon_settings INTERFACE -Werror)
endif()
# The fuzz build instruments every library for coverage and checks it with the sanitizers, so the fuzzers
# see and guard the project's own code, not only their entry files; the fuzz targets add libFuzzer's main.
if(TAVON_FUZZ)
  target_compile_options(tavon_settings INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                  -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tavon_settings INTERFACE -fsanitize=address,undefined)
elseif(TAVON_SANITIZE)
  target_compile_options(tavon_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
  target_link_options(tavon_settings INTERFACE -fsanitize=address,undefined)
endif()
