# Read by cpack before it packs. CPack quietly leaves the Depends field out when dpkg-shlibdeps is missing, which
# would make a package of the dynamically linked program that installs without the libraries it needs.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  cmake_policy(PUSH)
  cmake_policy(SET CMP0109 NEW) # only a program that may be run counts, as when CPack looks for it
  find_program(DWG2SLD_DPKG_SHLIBDEPS dpkg-shlibdeps)
  cmake_policy(POP)
  if(NOT DWG2SLD_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps (package dpkg-dev) is needed to declare the libraries the dynamically "
                        "linked program depends on; install it, or pack the static program (DWG2SLD_STATIC=ON)")
  endif()
endif()
