/*
 * Searches breadth-first through the states a player can bring a level into, and lists what stays
 * out of reach. A state is the set of moved elevators, the set of opened doors and the player's
 * place; Level holds the fixed pieces and answers questions about a state without changing it.
 * ExploreLevel takes a state from its queue, notes the pickups, boss and switches it reaches, and
 * queues the states that follow from a press or a one-pixel step. Each new place must pass Stands,
 * which ties the feet to the top of some piece and so keeps the search finite.
 */
#include "gameasset/lib/reachability.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <tuple>

namespace gameasset {
namespace {
constexpr int kHalfWidth = 8, kHeight = 24;  // the player's box: x - 8 .. x + 7, feet at its bottom
// Path lengths are whole cells, so kReach lets through 9 cells (144 pixels) and stops 10 cells
// (160 pixels).
constexpr int kViewHalfW = 160, kViewHalfH = 90, kReach = 150, kCell = 16;

// Both boxes include their last pixel, so touching edges count: 0..7 and 7..9 overlap, 0..7 and
// 8..9 do not.
bool Overlap(int l1, int t1, int r1, int b1, int l2, int t2, int r2, int b2) {
    return l1 <= r2 && l2 <= r1 && t1 <= b2 && t2 <= b1;
}

// Elevator positions and open doors, as bits; the player's x and the top of what it stands on.
struct State {
    uint32_t moved = 0, opened = 0;
    int x = 0, feet = 0;
    // The set of seen states relies on this order. A field left out here would make different
    // states look equal, and the search would drop one of them.
    bool operator<(const State& o) const {
        return std::tie(moved, opened, x, feet) < std::tie(o.moved, o.opened, o.x, o.feet);
    }
};

class Level {
public:
    Level(const std::vector<LevelPiece>& pieces, int w, int h) : pieces_(pieces), width_(w), height_(h) {
        for (size_t i = 0; i < pieces_.size(); ++i) {
            // Elevators and doors are numbered separately in piece order, from 0, because the size
            // is read before the new entry is made. Each number is a bit of a 32-bit word in
            // State, which leaves room for 32 of each kind.
            if (pieces_[i].kind == PieceKind::Elevator) elevatorBit_[pieces_[i].id] = int(elevatorBit_.size());
            if (pieces_[i].kind == PieceKind::Door) doorBit_[pieces_[i].id] = int(doorBit_.size());
        }
    }

    // A piece's box in a state.
    void Box(const LevelPiece& p, const State& s, int* l, int* t, int* r, int* b) const {
        int dx = 0, dy = 0;
        if (p.kind == PieceKind::Elevator && (s.moved >> elevatorBit_.at(p.id) & 1)) dx = p.moveX, dy = p.moveY;
        // An open door is the same box 48 pixels higher: one at 100..147 then fills 52..99. It
        // stays solid there, so it can still block a body or carry feet.
        if (p.kind == PieceKind::Door && (s.opened >> doorBit_.at(p.id) & 1)) dy = -48;
        *l = p.left + dx, *t = p.top + dy, *r = p.right + dx, *b = p.bottom + dy;
    }
    static bool Solid(const LevelPiece& p) {
        return p.kind == PieceKind::Wall || p.kind == PieceKind::Door || p.kind == PieceKind::Elevator;
    }
    // A bridge holds the player up but does not stop its body, so it counts here and not in Solid.
    static bool Ground(const LevelPiece& p) { return Solid(p) || p.kind == PieceKind::Bridge; }

    // The player can stand at (x, feet): ground under its whole width, nothing solid in its body.
    bool Stands(const State& s) const {
        const int left = s.x - kHalfWidth, right = s.x + kHalfWidth - 1;
        const int top = s.feet - kHeight, bottom = s.feet - 1;
        if (left < 0 || right >= width_ || top < 0) return false;
        std::vector<std::pair<int, int>> under;
        for (const LevelPiece& p : pieces_) {
            int l, t, r, b;
            Box(p, s, &l, &t, &r, &b);
            if (Solid(p) && Overlap(left, top, right, bottom, l, t, r, b)) return false;
            if (Ground(p) && t == s.feet && l <= right && r >= left) under.push_back({l, r});
        }
        // Sorted by left edge, the pieces can be joined in one pass. With x = 100 the feet span
        // 92..107: pieces 80..99 and 100..120 move covered to 100 and then to 121, which is past
        // 107. Were the second piece to start at 101, the gap at 100 would end the loop and the
        // player could not stand.
        std::sort(under.begin(), under.end());
        int covered = left;
        for (const auto& [l, r] : under) {
            if (l > covered) break;
            covered = std::max(covered, r + 1);
        }
        return covered > right;
    }

    // The elevator under the player, or null.
    const LevelPiece* Carrier(const State& s) const {
        for (const LevelPiece& p : pieces_) {
            if (p.kind != PieceKind::Elevator) continue;
            int l, t, r, b;
            Box(p, s, &l, &t, &r, &b);
            // One shared column is enough to be carried. If the player straddles two elevators at
            // the same height, the first in piece order is the carrier.
            if (t == s.feet && l <= s.x + kHalfWidth - 1 && r >= s.x - kHalfWidth) return &p;
        }
        return nullptr;
    }

    // Grid-path length in pixels from the player's centre to (x, y), walls blocked; -1 when none.
    int PathLength(const State& s, int x, int y) const {
        // Rounded up, so that a last partial cell counts: a width of 330 gives 21 columns.
        const int cols = (width_ + kCell - 1) / kCell, rows = (height_ + kCell - 1) / kCell;
        std::vector<uint8_t> blocked(size_t(cols) * rows, 0);
        for (const LevelPiece& p : pieces_) {
            if (p.kind != PieceKind::Wall && p.kind != PieceKind::Door) continue;
            int l, t, r, b;
            Box(p, s, &l, &t, &r, &b);
            // A wall or door blocks each cell it touches, even by one pixel. Elevators and bridges
            // do not block the path.
            for (int cy = std::max(0, t / kCell); cy <= std::min(rows - 1, b / kCell); ++cy)
                for (int cx = std::max(0, l / kCell); cx <= std::min(cols - 1, r / kCell); ++cx)
                    blocked[size_t(cy) * cols + cx] = 1;
        }
        const int sx = s.x / kCell, sy = (s.feet - kHeight / 2) / kCell, tx = x / kCell, ty = y / kCell;
        if (sx < 0 || sy < 0 || sx >= cols || sy >= rows || tx < 0 || ty < 0 || tx >= cols || ty >= rows) return -1;
        std::vector<int> dist(size_t(cols) * rows, -1);
        std::deque<int> queue{sy * cols + sx};
        dist[size_t(sy) * cols + sx] = 0;
        blocked[size_t(ty) * cols + tx] = 0;  // the switch's own cell is the goal
        while (!queue.empty()) {
            const int c = queue.front();
            queue.pop_front();
            // Cells leave the queue in order of distance, so the first arrival at the goal is the
            // shortest path.
            if (c == ty * cols + tx) return dist[c] * kCell;
            const int cx = c % cols, cy = c / cols;
            const int next[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& n : next) {
                const int nx = cx + n[0], ny = cy + n[1];
                if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) continue;
                const int k = ny * cols + nx;
                if (blocked[k] || dist[k] >= 0) continue;
                dist[k] = dist[c] + 1;
                queue.push_back(k);
            }
        }
        return -1;
    }

    bool CanPress(const State& s, const LevelPiece& sw) const {
        const int cx = (sw.left + sw.right) / 2, cy = (sw.top + sw.bottom) / 2;
        const int py = s.feet - kHeight / 2;
        if (std::abs(cx - s.x) > kViewHalfW || std::abs(cy - py) > kViewHalfH) return false;
        // The path depends on the player's cell and the doors and elevators, not on its exact pixel.
        const auto key = std::make_tuple(s.moved, s.opened, s.x / kCell, py / kCell, sw.id);
        auto it = paths_.find(key);
        if (it == paths_.end()) it = paths_.emplace(key, PathLength(s, cx, cy)).first;
        const int length = it->second;
        return length >= 0 && length <= kReach;
    }

    // Pressing a switch: its elevator goes to its other point (carrying a player on it), or its door opens.
    bool Press(const State& s, const LevelPiece& sw, State* out) const {
        *out = s;
        for (const LevelPiece& p : pieces_) {
            if (p.id != sw.device) continue;
            if (p.kind == PieceKind::Door) {
                // Doors only open in this search. Pressing the switch again gives the same state,
                // which the caller's set of seen states drops.
                out->opened |= 1u << doorBit_.at(p.id);
                return true;
            }
            if (p.kind == PieceKind::Elevator) {
                // Compares addresses, which works because Carrier walks the same vector.
                const bool onIt = Carrier(s) == &p;
                // The sign comes from the old state: an elevator at its first point adds its move,
                // one at its second point takes it back.
                const int sign = (s.moved >> elevatorBit_.at(p.id) & 1) ? -1 : 1;
                out->moved ^= 1u << elevatorBit_.at(p.id);
                if (onIt) out->x += sign * p.moveX, out->feet += sign * p.moveY;
                // A ride counts only if the player can stand where it ends; otherwise the press is
                // refused and the switch is not counted as pressed.
                return onIt ? Stands(*out) : true;
            }
        }
        return false;
    }

    // Not a copy: the caller's vector must outlive the Level and stay unchanged.
    const std::vector<LevelPiece>& pieces_;
    int width_, height_;
    std::map<int32_t, int> elevatorBit_, doorBit_;
    mutable std::map<std::tuple<uint32_t, uint32_t, int, int, int32_t>, int> paths_;
};
}  // namespace

std::string Reachability::Describe() const {
    std::string s;
    for (int32_t id : unreachedPickups) s += "pickup " + std::to_string(id) + " out of reach; ";
    for (int32_t id : unpressedSwitches) s += "switch " + std::to_string(id) + " never pressed; ";
    if (!bossTouched) s += "the boss head is never touched; ";
    if (!doorBehindBoss) s += "no door closes behind the player at the boss; ";
    return s.empty() ? "complete" : s;
}

Reachability ExploreLevel(const std::vector<LevelPiece>& pieces, int playerX, int playerY, int roomWidth,
                          int roomHeight) {
    Level level(pieces, roomWidth, roomHeight);
    std::set<State> seen;
    std::deque<State> queue;
    // The position is the centre of a 24-pixel box, so a playerY of 100 puts the body at 88..111
    // and the feet on 112.
    const State start{0, 0, playerX, playerY - 12 + kHeight};
    Reachability result;
    // If the player cannot stand at the start, nothing is explored and all pickups and switches
    // are reported.
    if (level.Stands(start)) {
        seen.insert(start);
        queue.push_back(start);
    }
    std::set<int32_t> pickups, switches;
    bool boss = false, door = false;
    const LevelPiece* bossPiece = nullptr;
    for (const LevelPiece& p : pieces)
        if (p.kind == PieceKind::Boss) bossPiece = &p;
    // A state is marked as seen when it is queued, not when it is taken out, so it cannot wait in
    // the queue twice.
    auto push = [&](const State& s) {
        if (seen.insert(s).second) queue.push_back(s);
    };
    while (!queue.empty()) {
        const State s = queue.front();
        queue.pop_front();
        const int l = s.x - kHalfWidth, r = s.x + kHalfWidth - 1, t = s.feet - kHeight, b = s.feet - 1;
        for (const LevelPiece& p : pieces) {
            int pl, pt, pr, pb;
            level.Box(p, s, &pl, &pt, &pr, &pb);
            if (p.kind == PieceKind::Pickup && Overlap(l, t, r, b, pl, pt, pr, pb)) pickups.insert(p.id);
            if (p.kind == PieceKind::Boss && Overlap(l, t, r, b, pl, pt, pr, pb)) {
                // The doors are compared by their own boxes, not through Box, because that is
                // where they stand once shut again.
                boss = true;
                // Waking the boss shuts the open doors: one of them must stand between it and the player's
                // way back (on the player's side, at its height).
                for (const LevelPiece& d : pieces)
                    if (d.kind == PieceKind::Door && (s.opened >> level.doorBit_.at(d.id) & 1) &&
                        ((d.left > s.x && d.left > bossPiece->right) || (d.right < s.x && d.right < bossPiece->left)) &&
                        d.bottom >= t && d.top <= b)
                        door = true;
            }
            if (p.kind == PieceKind::Switch && level.CanPress(s, p)) {
                State next;
                if (level.Press(s, p, &next)) {
                    switches.insert(p.id);
                    push(next);
                }
            }
        }
        // Steps are one pixel, so a gap or a solid of any width is met and not stepped over.
        for (int dx : {-1, 1}) {
            State next = s;
            next.x += dx;
            if (level.Stands(next)) push(next);
        }
    }
    for (const LevelPiece& p : pieces) {
        if (p.kind == PieceKind::Pickup && !pickups.count(p.id)) result.unreachedPickups.push_back(p.id);
        if (p.kind == PieceKind::Switch && !switches.count(p.id)) result.unpressedSwitches.push_back(p.id);
    }
    // Without a boss both flags keep their default of true and do not spoil Complete.
    if (bossPiece) {
        result.bossTouched = boss;
        result.doorBehindBoss = door;
    }
    return result;
}

}  // namespace gameasset
