#pragma once
// Internal: a Bullet constraint that keeps the distance between an anchor on
// each of two bodies within [min, max] (min == max holds it exactly).
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

namespace eng::physics::detail {

class DistanceConstraint final : public btTypedConstraint {
 public:
  // Anchors in each body's centre-of-mass frame; 0 <= min <= max, max may be
  // infinite. Keep min above 0 when min == max (a zero length has no direction).
  DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& anchor_a, const btVector3& anchor_b,
                     btScalar min, btScalar max);

  void getInfo1(btConstraintInfo1* info) override;
  void getInfo2(btConstraintInfo2* info) override;
  // BT_CONSTRAINT_ERP / BT_CONSTRAINT_STOP_ERP and the CFM pair, for the one row.
  void setParam(int num, btScalar value, int axis = -1) override;
  btScalar getParam(int num, int axis = -1) const override;

  btScalar min_distance() const { return min_; }
  btScalar max_distance() const { return max_; }
  // The current distance between the two anchors in world space.
  btScalar distance() const;

 private:
  // The anchors' world positions, their distance and the unit axis from a's
  // anchor to b's (the last good one while they coincide).
  btScalar measure(btVector3& pa, btVector3& pb, btVector3& axis);
  bool exact() const { return min_ == max_; }
  bool has_lower() const { return !exact() && min_ > 0; }
  bool has_upper() const { return !exact() && max_ < SIMD_INFINITY; }

  btVector3 anchor_a_, anchor_b_;
  btScalar min_, max_;
  btVector3 last_axis_{0, 1, 0};
  btScalar erp_ = 0, cfm_ = 0;
  bool has_erp_ = false, has_cfm_ = false;
};

}  // namespace eng::physics::detail
