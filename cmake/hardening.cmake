# The hardening that Debian builds its packages with (dpkg-buildflags with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all): a strong stack protector, fortified libc calls,
# format-string checks, stack clash protection, a position-independent executable, read-only
# relocations with immediate binding, and control-flow protection where the architecture has it.
# A sanitizer build is not hardened unless asked: the sanitizers check more than the hardening
# does, and fortified libc calls take some accesses past their interceptors.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

if(TAGPUSH_SANITIZE)
  set(tagpush_harden_default OFF)
else()
  set(tagpush_harden_default ON)
endif()
option(TAGPUSH_HARDEN "Build with the hardening flags of Debian's packages" ${tagpush_harden_default})
if(NOT TAGPUSH_HARDEN)
  return()
endif()

# Adds FLAG to every compile when the compiler takes it for this target.
function(tagpush_harden_with flag)
  string(MAKE_C_IDENTIFIER "TAGPUSH_HAS${flag}" result)
  check_cxx_compiler_flag(${flag} ${result})
  if(${result})
    add_compile_options(${flag})
  endif()
endfunction()

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# Fortified calls need the optimiser (glibc warns without it). Any value the compiler defines by
# default is replaced, so that the definition never clashes.
add_compile_options(
  "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
tagpush_harden_with(-fstack-clash-protection)
# Control-flow protection: Intel CET on x86, pointer authentication and BTI on 64-bit Arm; the
# other architectures (armhf among them) have none in Debian's flags.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  tagpush_harden_with(-fcf-protection)
  # The linker marks a program as protected (IBT and SHSTK) only when every object it links is
  # marked. Ours, libstdc++ and libgcc are; Debian 12's C library start files (Scrt1.o, crti.o,
  # crtn.o) are not, so the mark is set outright. Their code is safe under a shadow stack (plain
  # calls and returns); their _init has no IBT landing pad, which would matter only where IBT is
  # enforced for programs, and Linux does not enforce it. With marked start files this changes
  # nothing.
  if(TAGPUSH_HAS_fcf_protection)
    check_linker_flag(CXX "LINKER:-z,ibt,-z,shstk" TAGPUSH_HAS_cet_mark)
    if(TAGPUSH_HAS_cet_mark)
      add_link_options("LINKER:-z,ibt,-z,shstk")
    endif()
  endif()
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  tagpush_harden_with(-mbranch-protection=standard)
endif()

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# ELF linkers only: macOS's linker has no such option.
check_linker_flag(CXX "LINKER:-z,relro,-z,now" TAGPUSH_HAS_relro_now)
if(TAGPUSH_HAS_relro_now)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
