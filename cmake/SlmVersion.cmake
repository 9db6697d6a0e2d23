# slm_version: an interface target whose header slm_version.h defines SLM_VERSION, the
# project's version, so the programs' --version and the package agree with project(VERSION).
configure_file(${CMAKE_CURRENT_LIST_DIR}/slm_version.h.in ${PROJECT_BINARY_DIR}/generated/slm_version.h @ONLY)
add_library(slm_version INTERFACE)
target_include_directories(slm_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
