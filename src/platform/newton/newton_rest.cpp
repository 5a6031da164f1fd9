// Rest damping: which slow bodies stand, and damping only those.
#include "newton_rest.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace newton_rest {

namespace {

// Points seen along a body's down direction.
struct TFlat {
    btScalar u, v;
    bool operator<(const TFlat& o) const { return u != o.u ? u < o.u : v < o.v; }
    bool operator==(const TFlat& o) const { return u == o.u && v == o.v; }
};

btScalar Cross(const TFlat& o, const TFlat& a, const TFlat& b) {
    return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u);
}

// The convex hull, counter-clockwise (monotone chain); fewer than three points for a point or a
// line of support.
std::vector<TFlat> Hull(std::vector<TFlat> p) {
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3)
        return p;
    std::vector<TFlat> h(2 * p.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (n >= 2 && Cross(h[n - 2], h[n - 1], p[i]) <= 0)
            --n;
        h[n++] = p[i];
    }
    for (std::size_t i = p.size() - 1, lower = n + 1; i > 0; --i) {
        while (n >= lower && Cross(h[n - 2], h[n - 1], p[i - 1]) <= 0)
            --n;
        h[n++] = p[i - 1];
    }
    h.resize(n - 1);
    return h;
}

// Whether q lies inside the hull or at most `allowance` outside any of its edges.
bool Inside(const std::vector<TFlat>& hull, const TFlat& q, btScalar allowance) {
    if (hull.size() < 3)
        return false;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const TFlat& a = hull[i];
        const TFlat& b = hull[(i + 1) % hull.size()];
        const btScalar length = std::hypot(b.u - a.u, b.v - a.v);
        if (length > 0 && Cross(a, b, q) / length < -allowance)
            return false;
    }
    return true;
}

// The point of the hull nearest to q (q itself when it lies inside).
TFlat Nearest(const std::vector<TFlat>& hull, const TFlat& q) {
    if (hull.empty() || Inside(hull, q, 0))
        return q;
    TFlat best = hull[0];
    btScalar bestDistance = BT_LARGE_FLOAT;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const TFlat& a = hull[i];
        const TFlat& b = hull[(i + 1) % hull.size()];
        const btScalar du = b.u - a.u, dv = b.v - a.v, length2 = du * du + dv * dv;
        const btScalar t =
            length2 > 0 ? std::clamp(((q.u - a.u) * du + (q.v - a.v) * dv) / length2, btScalar(0), btScalar(1)) : 0;
        const TFlat p{a.u + t * du, a.v + t * dv};
        const btScalar d = (p.u - q.u) * (p.u - q.u) + (p.v - q.v) * (p.v - q.v);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

struct TSupport {
    int supporter;  // index of a listed body, or -1 for one that is not (static)
    btVector3 at;
    btVector3 push;  // the contact normal, pointing into the supported body
    btScalar impulse;
    btScalar friction;
};

struct TState {
    btVector3 down{0, 0, 0}, u, v;
    bool slow = false;
    std::vector<TSupport> support;
    btScalar weight = 0;        // the body's own weight and the loads resting on it ...
    btVector3 moment{0, 0, 0};  // ... times where they act
    bool resting = false;

    TFlat Flat(const btVector3& p) const { return {p.dot(u), p.dot(v)}; }
};

// A contact pushing a body against its down direction by more than this (the cosine of the angle
// from straight up) supports it; steeper ones are side contacts.
constexpr btScalar kSupportCosine = 0.3f;

// Whether friction can hold the body where it stands: its pull along the support, against the
// support's mean normal, stays within the friction cone of the contacts (a stone on a ramp steeper
// than its friction allows glides off, however slowly it starts).
bool HeldByFriction(const TState& s) {
    if (s.support.empty())
        return false;
    btVector3 normal(0, 0, 0);
    btScalar friction = BT_LARGE_FLOAT;
    for (const TSupport& c : s.support) {
        normal += c.push;
        friction = std::min(friction, c.friction);
    }
    if (normal.fuzzyZero())
        return false;
    const btScalar against = -s.down.dot(normal.normalized());
    const btScalar along = std::sqrt(std::max(btScalar(0), 1 - against * against));
    return against > 0 && along <= friction * against;
}

// Whether the body's load falls inside the hull of its recent support points.
bool StandsOver(const TState& s, const TSupportHistory& history, btScalar allowance) {
    std::vector<TFlat> support;
    support.reserve(history.points.size());
    for (const btVector3& p : history.points)
        support.push_back(s.Flat(p));
    return Inside(Hull(support), s.Flat(s.moment / s.weight), allowance);
}

} // namespace

void DampBodiesAtRest(const std::vector<TRestBody>& bodies, btDispatcher& dispatcher, const TRestSettings& settings) {
    std::vector<TState> state(bodies.size());
    std::unordered_map<const btCollisionObject*, int> index;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const btRigidBody* rb = bodies[i].rigid;
        TState& s = state[i];
        index[rb] = static_cast<int>(i);
        s.slow = rb->getLinearVelocity().length2() < settings.speed * settings.speed &&
                 rb->getAngularVelocity().length2() < settings.spin * settings.spin;
        const btScalar weight = bodies[i].force.length();
        if (weight > 0) {
            s.down = bodies[i].force / weight;
            btPlaneSpace1(s.down, s.u, s.v);
        }
        s.weight = weight;
        s.moment = rb->getCenterOfMassPosition() * weight;
    }

    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const auto i0 = index.find(manifold->getBody0());
        const auto i1 = index.find(manifold->getBody1());
        const int b0 = i0 == index.end() ? -1 : i0->second;
        const int b1 = i1 == index.end() ? -1 : i1->second;
        for (int k = 0; k < manifold->getNumContacts(); ++k) {
            const btManifoldPoint& cp = manifold->getContactPoint(k);
            if (cp.getDistance() > settings.contactDistance)
                continue;
            // The normal points from body 1 towards body 0: it pushes body 0 along it.
            const btVector3& n = cp.m_normalWorldOnB;
            if (b0 >= 0 && !state[b0].down.isZero() && n.dot(-state[b0].down) > kSupportCosine)
                state[b0].support.push_back({b1, cp.getPositionWorldOnA(), n, cp.m_appliedImpulse, cp.m_combinedFriction});
            if (b1 >= 0 && !state[b1].down.isZero() && n.dot(state[b1].down) > kSupportCosine)
                state[b1].support.push_back({b0, cp.getPositionWorldOnB(), -n, cp.m_appliedImpulse, cp.m_combinedFriction});
        }
    }

    // A manifold holds at most four points of a contact patch and now and then only three, whose
    // triangle covers half of a face: the last few updates' points together make up the support.
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        TSupportHistory& h = *bodies[i].history;
        while (!h.counts.empty() && static_cast<int>(h.counts.size()) >= settings.historyUpdates) {
            h.points.erase(h.points.begin(), h.points.begin() + h.counts.front());
            h.counts.erase(h.counts.begin());
        }
        for (const TSupport& s : state[i].support)
            h.points.push_back(s.at);
        h.counts.push_back(static_cast<int>(state[i].support.size()));
    }

    // Loads, from the top down: what rests on a body presses where it stands on it (its combined
    // centre, or the nearest point of the patch they share when it also rests elsewhere), shared
    // among its supporters by the impulses they gave it.
    std::vector<int> order(bodies.size());
    std::iota(order.begin(), order.end(), 0);
    const auto height = [&](int i) { return -bodies[i].rigid->getCenterOfMassPosition().dot(state[i].down); };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return height(a) > height(b); });
    for (int i : order) {
        const TState& s = state[i];
        if (s.down.isZero() || s.support.empty() || s.weight <= 0)
            continue;
        std::unordered_map<int, btScalar> share;
        btScalar total = 0;
        for (const TSupport& c : s.support) {
            const btScalar impulse = std::max(c.impulse, btScalar(1e-6f));
            share[c.supporter] += impulse;
            total += impulse;
        }
        const btVector3 centre = s.moment / s.weight;
        for (const auto& [supporter, impulse] : share) {
            if (supporter < 0 || supporter == i || state[supporter].down.isZero())
                continue;
            TState& below = state[supporter];
            std::vector<TFlat> patch;
            for (const TSupport& c : s.support)
                if (c.supporter == supporter)
                    patch.push_back(below.Flat(c.at));
            const TFlat at = Nearest(Hull(patch), below.Flat(centre));
            const btScalar load = s.weight * impulse / total;
            below.weight += load;
            below.moment += (below.u * at.u + below.v * at.v + below.down * centre.dot(below.down)) * load;
        }
    }

    for (std::size_t i = 0; i < bodies.size(); ++i) {
        TState& s = state[i];
        if (!s.slow)
            continue;
        if (s.down.isZero()) {  // nothing pulls it anywhere
            s.resting = true;
            continue;
        }
        s.resting = s.weight > 0 && HeldByFriction(s) && StandsOver(s, *bodies[i].history, settings.edgeAllowance);
    }
    // A body resting on one that moves is carried, not at rest.
    for (bool changed = true; changed;) {
        changed = false;
        for (TState& s : state) {
            if (!s.resting)
                continue;
            for (const TSupport& c : s.support)
                if (c.supporter >= 0 && !state[c.supporter].resting) {
                    s.resting = false;
                    changed = true;
                    break;
                }
        }
    }

    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (state[i].resting) {
            btRigidBody* rb = bodies[i].rigid;
            rb->setLinearVelocity(rb->getLinearVelocity() * settings.keep);
            rb->setAngularVelocity(rb->getAngularVelocity() * settings.keep);
        }
}

} // namespace newton_rest
