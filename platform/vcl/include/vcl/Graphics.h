// All of the graphics at once: colours, fonts, pens and brushes, bitmaps and the canvas. Code
// that uses only some of them includes their own headers.
#pragma once

#include "vcl/GraphicsObjects.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"
