#pragma once
// The geometry helper behind the hit tests. The tests themselves are members of CGeometry
// (spatial/features.h) and live in spatial/hittest.cpp.
#include "common/geotypes.h"

// Stateless point and segment arithmetic. Exactly one instance exists, made during static
// initialisation; reach it through Instance.
class CGeoMath {
public:
    static CGeoMath& Instance();
    CGeoMath(const CGeoMath&) = delete;
    CGeoMath& operator=(const CGeoMath&) = delete;

    // Projects p onto the segment a-b. True when the foot lies on the segment (ends
    // included); foot and distance are then written. A segment whose ends coincide gives
    // the distance from p to that point, with the point as the foot.
    bool ProjectPointOnSegment(const GeoPoint& a, const GeoPoint& b, const GeoPoint& p,
                               double& distance, GeoPoint& foot) const;

private:
    CGeoMath() = default;
    static CGeoMath s_instance;
};
