// Subsequence matching with a score, in the manner of the well-known fuzzy
// finders: every query character found in order scores, more at the start
// of a word (after white space, a separator, a lower-case letter for a
// capital, a change between Latin, kana and kanji), more for a run of
// consecutive characters and for the first query character; gaps cost, the
// first gap character more than the next. The best of all alignments is
// found, not the first.

const scoreMatch = 16;
const gapStart = -3;
const gapExtension = -1;
const bonusAfterWhiteSpace = 10;
const bonusAfterSeparator = 9;
const bonusAfterOther = 8;
const bonusCamelOrScript = 7;
const bonusConsecutive = 4;
const firstCharacterFactor = 2;
// A match that ends where a word ends ("code" in "Visual Studio Code",
// not in "codec2").
const bonusWordEnd = 8;

/** The longest text and query the pass looks at: a longer one costs a frame. */
export const fuzzyTextLimit = 256;
export const fuzzyQueryLimit = 32;

const enum Kind {
	white,
	separator,
	other,
	lower,
	upper,
	digit,
	kana,
	kanji,
	letter
}

function kindOf(c: string): Kind {
	if (c >= 'a' && c <= 'z') return Kind.lower;
	if (c >= 'A' && c <= 'Z') return Kind.upper;
	if (c >= '0' && c <= '9') return Kind.digit;
	if (c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\u3000') return Kind.white;
	if ('/,:;|-_.\\'.includes(c)) return Kind.separator;
	const code = c.charCodeAt(0);
	if ((code >= 0x3041 && code <= 0x30ff) || (code >= 0xff66 && code <= 0xff9f)) return Kind.kana;
	if ((code >= 0x4e00 && code <= 0x9fff) || (code >= 0x3400 && code <= 0x4dbf) || code === 0x3005)
		return Kind.kanji;
	if (code < 0x80) return Kind.other;
	return c.toLowerCase() !== c.toUpperCase() || code >= 0x3000 ? Kind.letter : Kind.other;
}

function isWord(k: Kind): boolean {
	return k !== Kind.white && k !== Kind.separator && k !== Kind.other;
}

function script(k: Kind): number {
	if (k === Kind.kana) return 1;
	if (k === Kind.kanji) return 2;
	return 0;
}

// The bonus for matching at a position, from the kinds of the characters
// before and at it.
function bonusAt(prev: Kind, cur: Kind): number {
	if (!isWord(cur)) return 0;
	if (prev === Kind.white) return bonusAfterWhiteSpace;
	if (prev === Kind.separator) return bonusAfterSeparator;
	if (prev === Kind.other) return bonusAfterOther;
	if (prev === Kind.lower && cur === Kind.upper) return bonusCamelOrScript;
	if (prev !== Kind.digit && cur === Kind.digit) return bonusCamelOrScript;
	if (script(prev) !== script(cur)) return bonusCamelOrScript;
	return 0;
}

const wordEndFlag = 0x80;

/**
 * What the scoring needs to know of a text, worked out once per text: for
 * each position the bonus of a match there, and whether a word ends there.
 * `shape` is the text the word shapes are read from: the original when
 * folding kept its length, so that camelCase still shows.
 */
export function textShape(text: string, shape: string = text): Uint8Array {
	const m = text.length;
	const out = new Uint8Array(m);
	if (m > fuzzyTextLimit) return out;
	let prev = Kind.white;
	let kind = m > 0 ? kindOf(shape[0]) : Kind.white;
	for (let j = 0; j < m; j++) {
		const next = j + 1 < m ? kindOf(shape[j + 1]) : Kind.white;
		out[j] = bonusAt(prev, kind);
		if (isWord(kind) && (!isWord(next) || bonusAt(kind, next) > 0)) out[j] |= wordEndFlag;
		prev = kind;
		kind = next;
	}
	return out;
}

// The score of the query matched as one run of `n` characters from `at`,
// by the same rules as the search over alignments.
function runScore(n: number, shape: Uint8Array, at: number): number {
	const first = shape[at] & ~wordEndFlag;
	let score = scoreMatch + first * firstCharacterFactor;
	let chunk = first;
	for (let k = 1; k < n; k++) {
		const bonus = shape[at + k] & ~wordEndFlag;
		score += scoreMatch + Math.max(bonus, chunk, bonusConsecutive);
		chunk = Math.max(chunk, bonus);
	}
	return score + (shape[at + n - 1] & wordEndFlag ? bonusWordEnd : 0);
}

/** The best alignment's score, and the positions of the text it matched when asked for. */
export type FuzzyMatch = { score: number; positions: number[] };

// The two rows of scores the search keeps, reused from call to call.
const scoreRows = [new Float64Array(fuzzyTextLimit), new Float64Array(fuzzyTextLimit)];
const chunkRows = [new Uint8Array(fuzzyTextLimit), new Uint8Array(fuzzyTextLimit)];

/**
 * The best alignment of `query` in `text`, both folded, with the text's
 * shape from `textShape`. Null when the query's characters do not all occur
 * in order, or when text or query is past its limit.
 */
export function fuzzyMatch(
	query: string,
	text: string,
	shape: Uint8Array = textShape(text),
	wantPositions = false
): FuzzyMatch | null {
	const n = query.length;
	const m = text.length;
	if (n === 0 || n > fuzzyQueryLimit || m > fuzzyTextLimit || n > m) return null;
	// A quick look first: are the characters there in order at all?
	for (let i = 0, at = -1; i < n; i++) {
		at = text.indexOf(query[i], at + 1);
		if (at < 0) return null;
	}
	// A query found as it stands scores best where it stands whole: the
	// run's score at each place it occurs (the first few) is the answer,
	// without the search over every alignment.
	if (!wantPositions) {
		let top = -Infinity;
		for (
			let at = text.indexOf(query), seen = 0;
			at >= 0 && seen < 4;
			at = text.indexOf(query, at + 1), seen++
		) {
			top = Math.max(top, runScore(n, shape, at));
		}
		if (top > -Infinity) return { score: top, positions: [] };
	}
	const none = -Infinity;
	// prev[j]: the best score with the previous query character matched at
	// text[j]; prevChunk[j]: the bonus at the start of the run it ends.
	let [prev, cur] = scoreRows;
	let [prevChunk, curChunk] = chunkRows;
	const from: Int32Array[] = [];
	for (let i = 0; i < n; i++) {
		const back = wantPositions ? new Int32Array(m).fill(-1) : null;
		const q = query.charCodeAt(i);
		// The best earlier cell of the previous row to jump from with a gap.
		let gapBest = none;
		let gapFrom = -1;
		for (let j = 0; j < m; j++) {
			if (i > 0 && j >= 2) {
				const opened = prev[j - 2] + gapStart;
				if (opened >= gapBest + gapExtension) {
					gapBest = opened;
					gapFrom = j - 2;
				} else gapBest += gapExtension;
			}
			cur[j] = none;
			curChunk[j] = 0;
			if (text.charCodeAt(j) !== q) continue;
			const bonus = shape[j] & ~wordEndFlag;
			if (i === 0) {
				cur[j] = scoreMatch + bonus * firstCharacterFactor;
				curChunk[j] = bonus;
				continue;
			}
			if (j >= 1 && prev[j - 1] !== none) {
				cur[j] = prev[j - 1] + scoreMatch + Math.max(bonus, prevChunk[j - 1], bonusConsecutive);
				curChunk[j] = Math.max(prevChunk[j - 1], bonus);
				if (back) back[j] = j - 1;
			}
			if (gapBest !== none && gapBest + scoreMatch + bonus > cur[j]) {
				cur[j] = gapBest + scoreMatch + bonus;
				curChunk[j] = bonus;
				if (back) back[j] = gapFrom;
			}
		}
		if (back) from.push(back);
		[prev, cur] = [cur, prev];
		[prevChunk, curChunk] = [curChunk, prevChunk];
	}
	let end = -1;
	let top = none;
	for (let j = 0; j < m; j++) {
		if (prev[j] === none) continue;
		const total = prev[j] + (shape[j] & wordEndFlag ? bonusWordEnd : 0);
		if (total > top) {
			top = total;
			end = j;
		}
	}
	if (end < 0) return null;
	const positions: number[] = [];
	if (wantPositions) {
		for (let i = n - 1, j = end; i >= 0; i--) {
			positions.push(j);
			j = from[i][j];
		}
		positions.reverse();
	}
	return { score: top, positions };
}
