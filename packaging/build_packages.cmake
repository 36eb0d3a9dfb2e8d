# SPDX-License-Identifier: GPL-3.0-or-later
# Fresh packages for the checks: cmake -DCPACK=... -DBUILD=... -P this
file(REMOVE_RECURSE ${BUILD}/packages)
execute_process(COMMAND ${CPACK} --config ${BUILD}/CPackConfig.cmake
  WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed")
endif()
