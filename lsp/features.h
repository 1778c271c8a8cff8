// The language features a client asks for at a place of a program: hover,
// completion, signature help, definitions and references, the outline and
// the semantic tokens, each as the JSON of its LSP result.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "lsp/positions.h"
#include "lsp/program_index.h"

struct FeatureContext {
    const ProgramIndex* index = nullptr;
    PositionEncoding encoding = POSITIONS_UTF16;
    std::string uri;
};

// {"line": L, "character": C} of byte column `column` of line `line`.
nlohmann::json feature_position(const FeatureContext& context, int line, int column);
nlohmann::json feature_range(const FeatureContext& context, const TextSpan& span);

// Each takes the place as a line and a byte column of it.
nlohmann::json feature_hover(const FeatureContext& context, int line, int column);
nlohmann::json feature_completion(const FeatureContext& context, int line, int column);
nlohmann::json feature_signature_help(const FeatureContext& context, int line, int column);
nlohmann::json feature_definition(const FeatureContext& context, int line, int column);
nlohmann::json feature_references(const FeatureContext& context, int line, int column,
                                  bool with_declaration);
nlohmann::json feature_document_symbols(const FeatureContext& context);
nlohmann::json feature_semantic_tokens(const FeatureContext& context);

// The semantic token types, in the order the tokens' numbers index them.
nlohmann::json feature_token_legend();
