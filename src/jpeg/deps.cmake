# The JPEG codec class: libjpeg (libjpeg-turbo, API 62). Its header is part of jpeg_core.h.
pdfc_dependency(PACKAGE JPEG TARGET JPEG::JPEG PKGCONFIG libjpeg)

# 12-bit samples only where libjpeg offers libjpeg-turbo 3's 12-bit interface.
include(CheckSymbolExists)
set(CMAKE_REQUIRED_LIBRARIES JPEG::JPEG)
check_symbol_exists(jpeg12_read_scanlines "stdio.h;jpeglib.h" PDFC_HAVE_JPEG12)
unset(CMAKE_REQUIRED_LIBRARIES)
if(PDFC_HAVE_JPEG12)
  add_compile_definitions(PDFC_HAVE_JPEG12=1)
endif()

# JPEG 2000: OpenJPEG 2.5 decodes and encodes behind JPEG2000 (its CMake package names the
# library target openjp2).
pdfc_dependency(PACKAGE OpenJPEG TARGET openjp2 PKGCONFIG libopenjp2)

# JBIG-KIT's decoder is behind DJBIGDecoder; it has no pkg-config module.
pdfc_dependency(LIBS jbig)
