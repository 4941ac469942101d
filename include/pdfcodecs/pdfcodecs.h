// pdfcodecs: the stream filters, codecs and security handler of PDF.
#ifndef PDFCODECS_PDFCODECS_H
#define PDFCODECS_PDFCODECS_H

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/dzip.h"
#include "pdfcodecs/lzw.h"
#include "pdfcodecs/fax.h"
#include "pdfcodecs/crypto.h"
#include "pdfcodecs/security.h"
#include "pdfcodecs/textbuf.h"
#include "pdfcodecs/raster.h"
#include "pdfcodecs/filters.h"
#include "pdfcodecs/frame.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/block_data.h"
#include "pdfcodecs/jfif.h"
#include "pdfcodecs/jpeg_color_space.h"
#include "pdfcodecs/jpx.h"
#include "pdfcodecs/jpeg_core.h"
#include "pdfcodecs/jbig.h"
#include "pdfcodecs/kestrune.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

#endif
