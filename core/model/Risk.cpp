/*
 * Matches text against each risk's label, exactly and with case respected.
 */
#include "model/Risk.h"

namespace sorvane {

std::optional<Risk> riskFromLabel(std::string_view text) {
    for (Risk risk : allRisks)
        if (label(risk) == text)
            return risk;
    return std::nullopt;
}

} // namespace sorvane
