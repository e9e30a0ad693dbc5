# Installs the build into a fresh folder and checks that the program, its desktop entry,
# its icons and its AppStream entry land where desktops and software centres look for them.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/orvo3-editor share/applications/orvo3-editor.desktop
             share/icons/hicolor/scalable/apps/orvo3-editor.svg
             share/icons/hicolor/48x48/apps/orvo3-editor.png
             share/icons/hicolor/64x64/apps/orvo3-editor.png
             share/icons/hicolor/128x128/apps/orvo3-editor.png
             share/icons/hicolor/256x256/apps/orvo3-editor.png
             share/metainfo/invalid.orvo3.editor.metainfo.xml)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/orvo3-editor.desktop entry)
foreach(line "Exec=orvo3-editor" "Icon=orvo3-editor" "Type=Application")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
