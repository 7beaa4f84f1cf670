// The tally of a match played in game pairs, and its Elo estimate. The error
// bar comes from the spread of the pairs' scores (a pair shares its start, so
// its two games are not independent draws).
#pragma once
#include <cmath>
#include <cstdint>

struct MatchTally {
    int64_t pairs = 0, wins = 0, draws = 0, losses = 0;
    int64_t by_pair_points[5] = {};  // pairs by A's half points in them, 0-4
};

// A's results in the two games of a pair: 0 loss, 1 draw, 2 win.
inline void match_add_pair(MatchTally* t, int first, int second)
{
    for (int r : {first, second}) {
        t->wins += r == 2;
        t->draws += r == 1;
        t->losses += r == 0;
    }
    t->pairs++;
    t->by_pair_points[first + second]++;
}

struct MatchResult {
    double score;      // A's share of the points
    double elo;        // of A over B
    double elo_error;  // half the width of the 95% interval
};

inline double elo_of_score(double s)
{
    const double e = 1e-6;
    s = s < e ? e : s > 1 - e ? 1 - e : s;
    return -400.0 * std::log10(1.0 / s - 1.0);
}

inline MatchResult match_result(const MatchTally& t)
{
    MatchResult r{0.5, 0.0, 0.0};
    if (t.pairs == 0)
        return r;
    double mean = 0, var = 0;
    for (int k = 0; k < 5; k++)
        mean += double(t.by_pair_points[k]) * k / 4.0;
    mean /= double(t.pairs);
    for (int k = 0; k < 5; k++)
        var += double(t.by_pair_points[k]) * (k / 4.0 - mean) * (k / 4.0 - mean);
    var /= double(t.pairs);
    const double margin = 1.959964 * std::sqrt(var / double(t.pairs));
    r.score = mean;
    r.elo = elo_of_score(mean);
    r.elo_error = (elo_of_score(mean + margin) - elo_of_score(mean - margin)) / 2.0;
    return r;
}
