#include "geometry/rectangle.h"

#include <cmath>
#include <initializer_list>

#include "geometry/plane.h"

Vec3 Rectangle::normal_at(Vec3) const { return normal; }

float Rectangle::distance(Vec3 origin, Vec3 direction) const {
    float t;
    if (!plane_crossing(pos, normal, origin, direction, t)) return 0;
    const Vec3 q = origin + direction * t - pos;
    // up_vector and side are unit after update, so these are the offsets along them;
    // the comparisons also reject NaN and a zero extent shows nothing.
    if (!(std::fabs(dot(up_vector, q)) <= extent_up)) return 0;
    if (!(std::fabs(dot(side, q)) <= extent_side)) return 0;
    return t;
}

bool Rectangle::intersect(const Ray& ray, HitRecord& hit) const {
    const float t = distance(ray.origin, ray.dir);
    if (!(t > 0 && t < hit.t)) return false;
    hit.t = t;
    return true;
}

void Rectangle::update() {
    side = normalized(cross(normal, up_vector));
    up_vector = normalized(cross(side, normal));

    const Vec3 up = up_vector * extent_up;
    const Vec3 across = side * extent_side;
    bounds_min = {kEmptyBoxLimit, kEmptyBoxLimit, kEmptyBoxLimit};
    bounds_max = {-kEmptyBoxLimit, -kEmptyBoxLimit, -kEmptyBoxLimit};
    for (Vec3 corner : {pos + up + across, pos + up - across, pos - up + across, pos - up - across}) {
        grow_box(bounds_min, bounds_max, corner);
    }
}
