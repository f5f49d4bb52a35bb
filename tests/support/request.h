#pragma once
// The request the conversion tests start from: one layer into one target at a fixed height
// and a scale of 1, as the dialog's defaults give it; each test sets what it is about.
#include <string>

#include "app/request.h"

inline ConversionRequest FixedHeightRequest(const std::string& shp, const std::string& target,
                                            const std::string& height) {
    ConversionRequest r;
    r.shpPath = shp;
    r.kmlPath = target;
    r.heightText = height;
    r.scaleText = "1";
    return r;
}
