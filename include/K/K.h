// Everything K offers: the flat face in C, both faces in C++.
#pragma once

#include "K/export.h"
#include "K/frame.h"
#include "K/geometry.h"
#include "K/layerpoly.h"
#include "K/matrix.h"
#include "K/records.h"
#include "K/rect.h"
#include "K/scalar.h"
#include "K/transform.h"
