// VUK text for CodeMirror: a line tokenizer over the shared token classes
// (editors/tokens.json) and the highlight tags each class is shown with.
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { tags } from '@lezer/highlight';
import tokens from '../../../../editors/tokens.json';

// Sticky patterns, tried in the file's order at the stream's position.
// The tokenizer's names carry a prefix: a bare "header" or "string" would
// be taken as one of CodeMirror's own legacy token names.
const patterns = tokens.classes.map((entry) => ({
  name: 'vuk_' + entry.class,
  pattern: new RegExp(entry.match, 'y'),
}));
const dataPattern = new RegExp(tokens.data.match);

const tagOf = {
  header: tags.meta,
  command: tags.keyword,
  string: tags.string,
  number: tags.number,
  integer: tags.variableName,
  text: tags.special(tags.variableName),
  array: tags.definition(tags.variableName),
  sprite: tags.className,
  bitmap: tags.labelName,
  function: tags.function(tags.variableName),
  operator: tags.operator,
  data: tags.literal,
};

export const vukLanguage = StreamLanguage.define({
  name: 'vuk',
  startState: () => ({ inData: false }),
  copyState: (state) => ({ inData: state.inData }),
  token(stream, state) {
    const line = stream.string;
    if (stream.sol()) {
      if (/^#DATA\b/.test(line)) state.inData = true;
      else if (/^#DEND\b/.test(line)) state.inData = false;
      else if (state.inData && dataPattern.test(line)) {
        stream.skipToEnd();
        return 'vuk_data';
      }
    }
    const at = stream.pos;
    for (const { name, pattern } of patterns) {
      pattern.lastIndex = at;
      const found = pattern.exec(line);
      if (found && found[0].length > 0) {
        stream.pos = at + found[0].length;
        return name;
      }
    }
    stream.next();
    return null;
  },
  tokenTable: Object.fromEntries(Object.entries(tagOf).map(([name, tag]) => ['vuk_' + name, tag])),
});

// Colours for the page's dark theme; each token also carries the class
// "tok-CLASS" (the shared class name), so the page and its tests can tell
// them apart.
export const vukHighlight = syntaxHighlighting(HighlightStyle.define(
  Object.entries(tagOf).map(([name, tag]) => ({ tag, class: 'tok-' + name }))));
