#include "engine/physics/distance_constraint.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace eng::physics::detail {

namespace {
constexpr btScalar kCoincident = btScalar(1e-6);
}

// The constraint kind only selects debug drawing and serialisation, both of
// which pass over kinds they do not know.
DistanceConstraint::DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& anchor_a,
                                       const btVector3& anchor_b, btScalar min, btScalar max)
    : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b), anchor_a_(anchor_a), anchor_b_(anchor_b), min_(min), max_(max) {
  btVector3 pa = a.getCenterOfMassTransform() * anchor_a_;
  btVector3 pb = b.getCenterOfMassTransform() * anchor_b_;
  btVector3 axis = pb - pa;
  if (axis.length() > kCoincident) last_axis_ = axis.normalized();
}

btScalar DistanceConstraint::distance() const {
  btVector3 pa = m_rbA.getCenterOfMassTransform() * anchor_a_;
  btVector3 pb = m_rbB.getCenterOfMassTransform() * anchor_b_;
  return (pb - pa).length();
}

btScalar DistanceConstraint::measure(btVector3& pa, btVector3& pb, btVector3& axis) {
  pa = m_rbA.getCenterOfMassTransform() * anchor_a_;
  pb = m_rbB.getCenterOfMassTransform() * anchor_b_;
  btVector3 delta = pb - pa;
  btScalar d = delta.length();
  if (d > kCoincident) last_axis_ = delta / d;
  axis = last_axis_;
  return d;
}

void DistanceConstraint::getInfo1(btConstraintInfo1* info) {
  info->m_numConstraintRows = exact() ? 1 : int(has_lower()) + int(has_upper());
  info->nub = exact() ? 1 : 0;
}

// Each row lies along the anchor axis: J v is the rate at which the distance
// grows. A limit row is always present but only pushes once the motion of this
// step would carry the distance past its limit, and then only enough to stop
// it there (so bodies stop at a limit instead of bouncing back off it). A
// limit already passed, and an exact length, are corrected by the usual
// error reduction.
void DistanceConstraint::getInfo2(btConstraintInfo2* info) {
  btVector3 pa, pb, n;
  btScalar d = measure(pa, pb, n);
  btVector3 ra = pa - m_rbA.getCenterOfMassPosition();
  btVector3 rb = pb - m_rbB.getCenterOfMassPosition();
  btVector3 ang_a = ra.cross(n), ang_b = rb.cross(n);
  btScalar erp = has_erp_ ? erp_ : info->erp;
  int row = 0;
  auto add = [&](btScalar target, btScalar lo, btScalar hi, bool inside) {
    int at = row++ * info->rowskip;
    for (int i = 0; i < 3; ++i) {
      info->m_J1linearAxis[at + i] = -n[i];
      info->m_J1angularAxis[at + i] = -ang_a[i];
      info->m_J2linearAxis[at + i] = n[i];
      info->m_J2angularAxis[at + i] = ang_b[i];
    }
    info->m_constraintError[at] = info->fps * (inside ? btScalar(1) : erp) * (target - d);
    if (has_cfm_) info->cfm[at] = cfm_;
    info->m_lowerLimit[at] = lo;
    info->m_upperLimit[at] = hi;
  };
  if (exact()) {
    add(min_, -SIMD_INFINITY, SIMD_INFINITY, false);
    return;
  }
  // Impulses push the anchors apart at the lower limit, pull them together at
  // the upper one.
  if (has_lower()) add(min_, 0, SIMD_INFINITY, d >= min_);
  if (has_upper()) add(max_, -SIMD_INFINITY, 0, d <= max_);
}

void DistanceConstraint::setParam(int num, btScalar value, int axis) {
  if (axis != -1 && axis != 0) return;
  if (num == BT_CONSTRAINT_ERP || num == BT_CONSTRAINT_STOP_ERP) {
    erp_ = value;
    has_erp_ = true;
  } else if (num == BT_CONSTRAINT_CFM || num == BT_CONSTRAINT_STOP_CFM) {
    cfm_ = value;
    has_cfm_ = true;
  }
}

btScalar DistanceConstraint::getParam(int num, int axis) const {
  if (axis != -1 && axis != 0) return 0;
  if (num == BT_CONSTRAINT_ERP || num == BT_CONSTRAINT_STOP_ERP) return erp_;
  if (num == BT_CONSTRAINT_CFM || num == BT_CONSTRAINT_STOP_CFM) return cfm_;
  return 0;
}

}  // namespace eng::physics::detail
