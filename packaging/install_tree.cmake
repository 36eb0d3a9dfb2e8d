# SPDX-License-Identifier: GPL-3.0-or-later
# A fresh installed tree for the checks: cmake -DBUILD=... -DTREE=... -P this
file(REMOVE_RECURSE ${TREE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${TREE}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install into ${TREE} failed")
endif()
