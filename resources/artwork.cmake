# The artwork compiled into krv_resources: icons 0 to 28 as ":/icons/<n>.svg", the logo as
# ":/data/0" and the grey and coloured battery as ":/data/1" and ":/data/2". The pictures are
# made by tools/artwork (korvane-artwork) and kept in the tree, so the build does not run it.
# On a static library qt_add_resources builds an object library that every executable linking
# krv_resources takes in whole, so the resources register themselves without an init call.
set(krv_artwork_files)
foreach(icon RANGE 0 28)
  list(APPEND krv_artwork_files icons/${icon}.svg)
endforeach()
# Icons of later pages are named, not numbered.
list(APPEND krv_artwork_files icons/alerts.svg)

set(krv_pictures pictures/logo.gif pictures/battery-grey.jpg pictures/battery-colour.jpg)
set(krv_picture_number 0)
foreach(picture IN LISTS krv_pictures)
  set_source_files_properties(${picture} PROPERTIES QT_RESOURCE_ALIAS data/${krv_picture_number})
  math(EXPR krv_picture_number "${krv_picture_number} + 1")
endforeach()
list(APPEND krv_artwork_files ${krv_pictures})
# The options dialog's live page item, by name.
list(APPEND krv_artwork_files icons/live-page.svg)

# The icons' pixels at the 16 pixels of the tool bars, menus and status bar, as
# ":/icons/16/<n>.argb": the window paints these at start instead of parsing the drawings. Rendered
# at build time (tools/artwork, korvane-icon-pictures) from the drawings above; other sizes are
# drawn from the SVG when first shown.
set(krv_icon_picture_size 16)
set(krv_icon_picture_folder ${CMAKE_CURRENT_BINARY_DIR}/icons/${krv_icon_picture_size})
set(krv_icon_drawings)
set(krv_icon_pictures)
foreach(icon RANGE 0 28)
  list(APPEND krv_icon_drawings ${CMAKE_CURRENT_SOURCE_DIR}/icons/${icon}.svg)
  set(picture ${krv_icon_picture_folder}/${icon}.argb)
  set_source_files_properties(${picture} PROPERTIES QT_RESOURCE_ALIAS icons/${krv_icon_picture_size}/${icon}.argb)
  list(APPEND krv_icon_pictures ${picture})
endforeach()
add_custom_command(OUTPUT ${krv_icon_pictures}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${krv_icon_picture_folder}
  COMMAND korvane-icon-pictures ${krv_icon_picture_size} ${krv_icon_picture_folder} ${krv_icon_drawings}
  DEPENDS korvane-icon-pictures ${krv_icon_drawings}
  COMMENT "Rendering the icons' ${krv_icon_picture_size} px pictures" VERBATIM)
list(APPEND krv_artwork_files ${krv_icon_pictures})

qt_add_resources(krv_resources "artwork" PREFIX / FILES ${krv_artwork_files})
