# What `cmake --install` puts under a prefix: the library and the companion library with their
# SONAMEs and development links, the public headers (tarvo.h and tarvo/*.h), the tool with its
# man page and bash completion, a CMake package (find_package(Tarvo) -> Tarvo::TARVO32 and
# Tarvo::tarvokit), pkg-config files (tarvo, tarvokit) and the licence.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Substitute device managers go here; the library looks for them in this directory beside
# itself when TARVO_MANAGER_PATH names none that has them.
set(TARVO_MANAGER_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/tarvo)

target_include_directories(TARVO32 INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS TARVO32 tarvokit EXPORT TarvoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tarvo.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tarvo/ ${TARVO_GENERATED_INCLUDE}/tarvo/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarvo FILES_MATCHING PATTERN "*.h")

# Managers that a subdirectory builds add themselves with
#   set_property(GLOBAL APPEND PROPERTY TARVO_MANAGER_TARGETS <target>)
# and are installed beside the library in TARVO_MANAGER_INSTALL_DIR (see the end of the file).

# The tool finds the library of its own prefix, wherever that prefix is.
file(RELATIVE_PATH _bin_to_lib /p/${CMAKE_INSTALL_BINDIR} /p/${CMAKE_INSTALL_LIBDIR})
if(NOT WIN32)
  set_target_properties(tarvo PROPERTIES INSTALL_RPATH "$ORIGIN/${_bin_to_lib}")
endif()
install(TARGETS tarvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# CMake package.
set(_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tarvo)
install(EXPORT TarvoTargets NAMESPACE Tarvo:: FILE TarvoTargets.cmake DESTINATION ${_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TarvoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TarvoConfig.cmake INSTALL_DESTINATION ${_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TarvoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TarvoConfig.cmake ${PROJECT_BINARY_DIR}/TarvoConfigVersion.cmake
  DESTINATION ${_cmake_dir})

# pkg-config: the paths are relative to the .pc file, so an installed tree can be moved.
set(_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH TARVO_PC_TO_PREFIX /p/${_pc_dir} /p)
string(REGEX REPLACE "/$" "" TARVO_PC_TO_PREFIX "${TARVO_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/tarvo.pc.in ${PROJECT_BINARY_DIR}/tarvo.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/tarvokit.pc.in ${PROJECT_BINARY_DIR}/tarvokit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tarvo.pc ${PROJECT_BINARY_DIR}/tarvokit.pc DESTINATION ${_pc_dir})

set(_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvo)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${_doc_dir})

# Man page and bash completion, made from the built tool's own help (tools/docs/make_docs.sh).
# A cross build cannot run the tool, so it has neither.
option(TARVO_DOCS "Make the tool's man page (help2man) and bash completion" ON)
if(TARVO_DOCS AND NOT CMAKE_CROSSCOMPILING)
  find_program(TARVO_HELP2MAN help2man)
  if(NOT TARVO_HELP2MAN)
    message(FATAL_ERROR "help2man not found: run scripts/setup.sh, or configure with -DTARVO_DOCS=OFF")
  endif()
  set(_docs_out ${PROJECT_BINARY_DIR}/docs)
  add_custom_command(OUTPUT ${_docs_out}/tarvo.1 ${_docs_out}/tarvo.bash
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/docs/make_docs.sh $<TARGET_FILE:tarvo> ${_docs_out}
            ${TARVO_HELP2MAN}
    DEPENDS tarvo ${PROJECT_SOURCE_DIR}/tools/docs/make_docs.sh
    COMMENT "Making the tarvo man page and bash completion from its help"
    VERBATIM)
  add_custom_target(tarvo_docs ALL DEPENDS ${_docs_out}/tarvo.1 ${_docs_out}/tarvo.bash)
  install(FILES ${_docs_out}/tarvo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${_docs_out}/tarvo.bash DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
          RENAME tarvo)
endif()

# Managers are installed last, once every subdirectory has had its say.
function(tarvo_install_managers)
  get_property(_managers GLOBAL PROPERTY TARVO_MANAGER_TARGETS)
  if(_managers)
    install(TARGETS ${_managers}
      LIBRARY DESTINATION ${TARVO_MANAGER_INSTALL_DIR}
      RUNTIME DESTINATION ${TARVO_MANAGER_INSTALL_DIR})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tarvo_install_managers)

# The Python binding, where the interpreter that imports it finds packages (decided at install
# time by TarvoInstallPython.cmake, for the prefix given then).
find_program(TARVO_PYTHON NAMES python3 HINTS /usr/bin)
set(TARVO_PYTHON_PACKAGE_DIR "" CACHE STRING
    "Where the Python package tarvo is installed (relative to the prefix); empty: where the interpreter finds it")
configure_file(${CMAKE_CURRENT_LIST_DIR}/TarvoInstallPython.cmake.in
               ${PROJECT_BINARY_DIR}/python/TarvoInstallPython.cmake @ONLY)
install(SCRIPT ${PROJECT_BINARY_DIR}/python/TarvoInstallPython.cmake)
