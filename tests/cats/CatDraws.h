// Draws for the card tests: a recorder plugged into the game's random numbers that answers from a list
// (then the lowest value asked) and remembers every range asked.
#pragma once

#include "RandomCreator.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kt {

struct DrawRecorder {
    DrawRecorder() = default;
    explicit DrawRecorder(std::vector<int> list) : answers(std::move(list)) {}

    std::vector<int> answers;
    size_t next = 0;
    std::vector<std::pair<int, int>> asked;

    static int draw(void* context, int low, int high) {
        auto* self = static_cast<DrawRecorder*>(context);
        self->asked.emplace_back(low, high);
        const int v = self->next < self->answers.size() ? self->answers[self->next++] : low;
        return std::clamp(v, low, high);
    }
};

} // namespace kt
