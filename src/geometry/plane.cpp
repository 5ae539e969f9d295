/*
 * Takes a crossing only when strictly nearer than hit.t, so a tie keeps the earlier hit.
 */
#include "geometry/plane.h"

Vec3 Plane::normal_at(Vec3) const { return normal; }

bool Plane::intersect(const Ray& ray, HitRecord& hit) const {
    float t;
    if (!plane_crossing(pos, normal, ray.origin, ray.dir, t)) return false;
    if (!(hit.t > t)) return false;
    hit.t = t;
    return true;
}
