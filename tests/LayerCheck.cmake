# Checks of the layer order: a small target on each layer includes a header of a layer that it
# must not see (the build must fail on exactly that include) or one that it may see (the build
# must succeed). Built on demand by the test, never by `all`.
set(TESS_LAYER_CHECK_DIR ${CMAKE_BINARY_DIR}/layer-check)

function(tess_layer_check layer verdict header)
  string(MAKE_C_IDENTIFIER "${layer}_${verdict}_${header}" name)
  set(src ${TESS_LAYER_CHECK_DIR}/${name}.cpp)
  set(text "#include \"${header}\"\n")
  if(EXISTS ${src})
    file(READ ${src} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${src} "${text}")
  endif()
  add_library(layercheck_${name} OBJECT EXCLUDE_FROM_ALL ${src})
  target_link_libraries(layercheck_${name} PRIVATE ${layer})
  set(test "Layers.${layer}_${verdict}_${header}")
  add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layercheck_${name})
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK tess-build-tree TIMEOUT 300)
  if(verdict STREQUAL "refuses")
    string(REPLACE "." "\\." pattern "${header}: No such file")
    set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION "${pattern}")
  endif()
endfunction()

# Against the order: the bottom layers see none of the module, a layer sees nothing above it,
# and the two directions do not see each other.
foreach(check
    "tessaron-platform|AAFStore/AAF.h"
    "aafstore|Platform/kvoString.h"
    "aafstore|Model/AAFTypes.h"
    "tessmxf|Model/AAFTypes.h"
    "tess-core|Host/AAFdialogs.h"
    "tess-core|Model/AAFTypes.h"
    "tess-model|Core/ConversionLog.h|allows"
    "tess-model|Reader/AAFImporter.h"
    "tess-model|Host/ModuleGlobals.h"
    "tess-reader|Model/AAFClip.h|allows"
    "tess-reader|ProjectXml/XmlTree.h"
    "tess-reader|Import/Run/ImportRun.h"
    "tess-reader|Host/AAFdialogs.h"
    "tess-writer|Model/AAFClip.h|allows"
    "tess-writer|Reader/AAFImporter.h"
    "tess-projectxml|Model/AAFTypes.h"
    "tess-projectxml|Import/Run/ImportRun.h"
    "tess-import|Reader/AAFImporter.h|allows"
    "tess-import|ProjectXml/XmlUtils.h|allows"
    "tess-import|Host/AAFdialogs.h"
    "tess-export|ProjectXml/XmlUtils.h|allows"
    "tess-export|Import/Run/ImportRun.h"
    "tess-export|Reader/AAFImporter.h"
    "tess-export|Host/AAFdialogs.h"
    "tess-host|Import/Run/ImportRun.h|allows"
    "tessaron-host-headers|Host/AAFdialogs.h")
  string(REPLACE "|" ";" parts "${check}")
  list(GET parts 0 layer)
  list(GET parts 1 header)
  list(LENGTH parts n)
  set(verdict refuses)
  if(n GREATER 2)
    list(GET parts 2 verdict)
  endif()
  tess_layer_check(${layer} ${verdict} ${header})
endforeach()
