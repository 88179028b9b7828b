# The web build's dependencies: the same libraries the desktop build takes from Debian's -dev
# packages, compiled with emscripten from Debian's source packages. scripts/web fetches them with
# `apt-get source` into GRUBTIDE_WEB_SOURCES (one folder per package, named as below).
#
# Each library is built here from a fixed list of its files and a configuration header for
# emscripten, instead of through its own build system: SDL's CMake configure alone runs some 300
# compiler checks at most of a second each under emcc (3.5 minutes), its compile takes 20 s.
# Only what the game uses is compiled: SDL_image reads PNG through its own stb_image, SDL_mixer
# plays WAV, FreeType keeps the TrueType driver with its renderers and stroker.
set(GRUBTIDE_WEB_SOURCES "${PROJECT_SOURCE_DIR}/build-web/src" CACHE PATH
    "Folder with the Debian source packages unpacked by scripts/web")
set(src ${GRUBTIDE_WEB_SOURCES})

# The toolchain, for our code and theirs: WebAssembly's own exceptions (CLI11 and the services
# report failures by throwing); <coroutine> over emscripten 3.1.6's Coroutines TS headers.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/web/include)
foreach(dir box2d sdl2 sdl2-image sdl2-ttf sdl2-mixer freetype)
  if(NOT EXISTS ${src}/${dir})
    message(FATAL_ERROR "${src}/${dir} is missing: run scripts/web, which fetches the sources")
  endif()
endforeach()

# Third-party code builds without our warnings-as-errors; Box2D keeps the exact floating point.
set(web_dep_flags -O2 -w -ffp-contract=off)

# Box2D 2.4: the whole library, as Debian builds it.
file(GLOB_RECURSE box2d_sources ${src}/box2d/src/*.cpp)
add_library(web_box2d STATIC ${box2d_sources})
target_include_directories(web_box2d SYSTEM PUBLIC ${src}/box2d/include PRIVATE ${src}/box2d/src)
target_compile_options(web_box2d PRIVATE ${web_dep_flags})
add_library(box2d::box2d ALIAS web_box2d)

# nlohmann-json is header-only: the host package's headers, alone in an include folder of their
# own so that no other host header reaches the emscripten build.
set(web_json_include ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${web_json_include})
file(CREATE_LINK /usr/include/nlohmann ${web_json_include}/nlohmann SYMBOLIC)
add_library(web_json INTERFACE)
target_include_directories(web_json SYSTEM INTERFACE ${web_json_include})
add_library(nlohmann_json::nlohmann_json ALIAS web_json)

# CLI11 is header-only too.
file(CREATE_LINK /usr/include/CLI ${web_json_include}/CLI SYMBOLIC)
add_library(web_cli11 INTERFACE)
target_include_directories(web_cli11 SYSTEM INTERFACE ${web_json_include})
add_library(CLI11::CLI11 ALIAS web_cli11)

# No threads in the browser build (no SharedArrayBuffer needed, so any static host serves it).
add_library(web_threads INTERFACE)
add_library(Threads::Threads ALIAS web_threads)

# SDL 2 with its emscripten configuration header (include/SDL_config_emscripten.h).
set(sdl ${src}/sdl2/src)
set(sdl2_sources
  SDL.c SDL_assert.c SDL_dataqueue.c SDL_error.c SDL_guid.c SDL_hints.c SDL_list.c SDL_log.c
  SDL_utils.c atomic/SDL_atomic.c atomic/SDL_spinlock.c
  audio/SDL_audio.c audio/SDL_audiocvt.c audio/SDL_audiodev.c audio/SDL_audiotypecvt.c
  audio/SDL_mixer.c audio/SDL_wave.c audio/disk/SDL_diskaudio.c audio/dummy/SDL_dummyaudio.c
  audio/emscripten/SDL_emscriptenaudio.c cpuinfo/SDL_cpuinfo.c dynapi/SDL_dynapi.c
  events/SDL_clipboardevents.c events/SDL_displayevents.c events/SDL_dropevents.c
  events/SDL_events.c events/SDL_gesture.c events/SDL_keyboard.c events/SDL_keysym_to_scancode.c
  events/SDL_mouse.c events/SDL_quit.c events/SDL_scancode_tables.c events/SDL_touch.c
  events/SDL_windowevents.c events/imKStoUCS.c file/SDL_rwops.c
  filesystem/emscripten/SDL_sysfilesystem.c haptic/SDL_haptic.c haptic/dummy/SDL_syshaptic.c
  joystick/SDL_gamecontroller.c joystick/SDL_joystick.c joystick/controller_type.c
  joystick/emscripten/SDL_sysjoystick.c loadso/dlopen/SDL_sysloadso.c locale/SDL_locale.c
  locale/emscripten/SDL_syslocale.c misc/SDL_url.c misc/emscripten/SDL_sysurl.c
  power/SDL_power.c power/emscripten/SDL_syspower.c
  render/SDL_render.c render/SDL_yuv_sw.c render/SDL_d3dmath.c
  render/opengles2/SDL_render_gles2.c render/opengles2/SDL_shaders_gles2.c
  render/software/SDL_blendfillrect.c render/software/SDL_blendline.c
  render/software/SDL_blendpoint.c render/software/SDL_drawline.c
  render/software/SDL_drawpoint.c render/software/SDL_render_sw.c render/software/SDL_rotate.c
  render/software/SDL_triangle.c sensor/SDL_sensor.c sensor/dummy/SDL_dummysensor.c
  stdlib/SDL_crc16.c stdlib/SDL_crc32.c stdlib/SDL_getenv.c stdlib/SDL_iconv.c
  stdlib/SDL_malloc.c stdlib/SDL_qsort.c stdlib/SDL_stdlib.c stdlib/SDL_string.c
  stdlib/SDL_strtokr.c thread/SDL_thread.c thread/generic/SDL_syscond.c
  thread/generic/SDL_sysmutex.c thread/generic/SDL_syssem.c thread/generic/SDL_systhread.c
  thread/generic/SDL_systls.c timer/SDL_timer.c timer/unix/SDL_systimer.c
  video/SDL_RLEaccel.c video/SDL_blit.c video/SDL_blit_0.c video/SDL_blit_1.c video/SDL_blit_A.c
  video/SDL_blit_N.c video/SDL_blit_auto.c video/SDL_blit_copy.c video/SDL_blit_slow.c
  video/SDL_bmp.c video/SDL_clipboard.c video/SDL_egl.c video/SDL_fillrect.c video/SDL_pixels.c
  video/SDL_rect.c video/SDL_shape.c video/SDL_stretch.c video/SDL_surface.c video/SDL_video.c
  video/SDL_vulkan_utils.c video/SDL_yuv.c video/dummy/SDL_nullevents.c
  video/dummy/SDL_nullframebuffer.c video/dummy/SDL_nullvideo.c
  video/emscripten/SDL_emscriptenevents.c video/emscripten/SDL_emscriptenframebuffer.c
  video/emscripten/SDL_emscriptenmouse.c video/emscripten/SDL_emscriptenopengles.c
  video/emscripten/SDL_emscriptenvideo.c video/yuv2rgb/yuv_rgb.c)
list(TRANSFORM sdl2_sources PREPEND ${sdl}/)
add_library(web_sdl2 STATIC ${sdl2_sources})
target_include_directories(web_sdl2 SYSTEM PUBLIC ${src}/sdl2/include)
target_include_directories(web_sdl2 PRIVATE ${sdl} ${src}/sdl2/src/video/khronos)
target_compile_options(web_sdl2 PRIVATE ${web_dep_flags})
# SDL's audio resumes the browser's audio context on the first touch, click or key through an
# emscripten library function that its inline JavaScript names; the browser layer's own
# JavaScript library pulls it in (engine/platform/web/).
add_library(SDL2::SDL2 ALIAS web_sdl2)

# SDL_image: PNG through the bundled stb_image, nothing else.
set(img ${src}/sdl2-image)
file(GLOB img_sources ${img}/IMG*.c)
list(REMOVE_ITEM img_sources ${img}/IMG_WIC.c)
add_library(web_sdl2_image STATIC ${img_sources})
target_include_directories(web_sdl2_image SYSTEM PUBLIC ${img})
target_compile_definitions(web_sdl2_image PRIVATE LOAD_PNG USE_STBIMAGE)
target_compile_options(web_sdl2_image PRIVATE ${web_dep_flags})
target_link_libraries(web_sdl2_image PUBLIC web_sdl2)
add_library(SDL2_image::SDL2_image ALIAS web_sdl2_image)

# FreeType with the modules SDL_ttf needs for TrueType fonts (our own module list and options).
set(ft ${src}/freetype)
set(ft_config ${CMAKE_BINARY_DIR}/web-freetype-config)
file(WRITE ${ft_config}/web_ftmodule.h
  "FT_USE_MODULE( FT_Module_Class, autofit_module_class )\n"
  "FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )\n"
  "FT_USE_MODULE( FT_Module_Class, psnames_module_class )\n"
  "FT_USE_MODULE( FT_Module_Class, sfnt_module_class )\n"
  "FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )\n"
  "FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )\n")
# Debian's source drops FreeType's copy of zlib; no compressed fonts are read.
file(WRITE ${ft_config}/web_ftoption.h
  "#include <freetype/config/ftoption.h>\n"
  "#undef FT_CONFIG_OPTION_USE_ZLIB\n#undef FT_CONFIG_OPTION_USE_LZW\n"
  "#undef FT_CONFIG_OPTION_SVG\n#undef FT_CONFIG_OPTION_MAC_FONTS\n")
set(freetype_sources
  base/ftsystem.c base/ftinit.c base/ftdebug.c base/ftbase.c base/ftbbox.c base/ftbitmap.c
  base/ftglyph.c base/ftstroke.c base/ftsynth.c base/ftmm.c base/ftfstype.c base/ftgasp.c
  autofit/autofit.c truetype/truetype.c sfnt/sfnt.c psnames/psnames.c smooth/smooth.c
  raster/raster.c)
list(TRANSFORM freetype_sources PREPEND ${ft}/src/)
add_library(web_freetype STATIC ${freetype_sources})
target_include_directories(web_freetype SYSTEM PUBLIC ${ft}/include PRIVATE ${ft_config})
target_compile_definitions(web_freetype PRIVATE FT2_BUILD_LIBRARY
  "FT_CONFIG_MODULES_H=<web_ftmodule.h>" "FT_CONFIG_OPTIONS_H=<web_ftoption.h>")
target_compile_options(web_freetype PRIVATE ${web_dep_flags})

set(ttf ${src}/sdl2-ttf)
add_library(web_sdl2_ttf STATIC ${ttf}/SDL_ttf.c)
target_include_directories(web_sdl2_ttf SYSTEM PUBLIC ${ttf})
target_compile_definitions(web_sdl2_ttf PRIVATE TTF_USE_HARFBUZZ=0)
target_compile_options(web_sdl2_ttf PRIVATE ${web_dep_flags})
target_link_libraries(web_sdl2_ttf PUBLIC web_sdl2 PRIVATE web_freetype)
add_library(SDL2_ttf::SDL2_ttf ALIAS web_sdl2_ttf)

# SDL_mixer: sound effects from WAV, music from WAV and Ogg Vorbis (stb_vorbis, in SDL_mixer's
# source).
set(mix ${src}/sdl2-mixer)
add_library(web_sdl2_mixer STATIC
  ${mix}/src/mixer.c ${mix}/src/music.c ${mix}/src/utils.c ${mix}/src/effect_position.c
  ${mix}/src/effect_stereoreverse.c ${mix}/src/effects_internal.c ${mix}/src/codecs/music_wav.c
  ${mix}/src/codecs/load_aiff.c ${mix}/src/codecs/load_voc.c ${mix}/src/codecs/mp3utils.c
  ${mix}/src/codecs/music_ogg_stb.c)
target_include_directories(web_sdl2_mixer SYSTEM PUBLIC ${mix}/include
  PRIVATE ${mix}/src ${mix}/src/codecs)
target_compile_definitions(web_sdl2_mixer PRIVATE MUSIC_WAV MUSIC_OGG OGG_USE_STB)
target_compile_options(web_sdl2_mixer PRIVATE ${web_dep_flags})
target_link_libraries(web_sdl2_mixer PUBLIC web_sdl2)
add_library(SDL2_mixer::SDL2_mixer ALIAS web_sdl2_mixer)

# Google Benchmark, for the browser build's benchmarks under Node.js (GRUBTIDE_WEB_BENCH): the
# desktop's benchmark programs compiled as they are, so both builds are timed by the same code.
option(GRUBTIDE_WEB_BENCH "Build the game's benchmarks for Node.js too (bench/web)" OFF)
if(GRUBTIDE_WEB_BENCH)
  if(NOT EXISTS ${src}/benchmark)
    message(FATAL_ERROR "${src}/benchmark is missing: scripts/install-deps --web fetches it")
  endif()
  file(GLOB benchmark_sources ${src}/benchmark/src/*.cc)
  list(REMOVE_ITEM benchmark_sources ${src}/benchmark/src/benchmark_main.cc)
  add_library(web_benchmark STATIC ${benchmark_sources})
  target_include_directories(web_benchmark SYSTEM PUBLIC ${src}/benchmark/include)
  target_compile_definitions(web_benchmark PUBLIC BENCHMARK_STATIC_DEFINE
                             PRIVATE HAVE_STD_REGEX HAVE_STEADY_CLOCK)
  target_compile_options(web_benchmark PRIVATE ${web_dep_flags})
  add_library(benchmark::benchmark ALIAS web_benchmark)
  add_library(web_benchmark_main STATIC ${src}/benchmark/src/benchmark_main.cc)
  target_link_libraries(web_benchmark_main PUBLIC web_benchmark)
  target_compile_options(web_benchmark_main PRIVATE ${web_dep_flags})
  add_library(benchmark::benchmark_main ALIAS web_benchmark_main)
endif()
