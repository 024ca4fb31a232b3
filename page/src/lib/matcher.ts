// Which rows a query finds and in what order, and which characters of a
// shown text it matched. Three kinds of match, in this order:
//   1. the query, lower-cased, inside a lower-cased field: the rows as the
//      launcher has always found them, in the host's order;
//   2. the folded query (or its romaji read as kana) inside a folded field,
//      in the host's order;
//   3. every white-space separated word of the query found in a folded
//      field, in order and with gaps allowed, best score first.
// A query of one character finds only the first kind: on one letter a
// looser match is noise.

import { fold, foldWithMap } from '$lib/fold';
import { fuzzyMatch, fuzzyQueryLimit, fuzzyTextLimit, textShape } from '$lib/fuzzy';
import { romajiReadings } from '$lib/romaji';

/**
 * A row's texts as matched, worked out once per answer: all its fields
 * lower-cased, and all of them folded, each joined into one text (a query
 * never holds the NUL between them); the folded fields short enough for a
 * gapped match, with their word shapes once a gapped match has needed them.
 */
export type RowTexts = {
	lower: string;
	folded: string;
	short: { folded: string; original: string; shape: Uint8Array | null }[];
};

const between = '\u0000';

/**
 * The texts of a row with these fields; only the first `gapped` of them
 * (the ones the row shows) are looked at for gapped matches.
 */
export function rowTexts(fields: string[], gapped = fields.length): RowTexts {
	const lower = fields.map((f) => f.toLowerCase());
	const folded = fields.map((f, i) => {
		const f2 = fold(f);
		// Most texts fold to their lower-cased form; they share it then.
		return f2 === lower[i] ? lower[i] : f2;
	});
	const lowerAll = lower.join(between);
	const foldedAll = folded.every((f, i) => f === lower[i]) ? lowerAll : folded.join(between);
	// Longer texts get no gapped match: its cost would grow with their
	// length on every key, for a match nobody could see in the row.
	const short = folded.flatMap((f, i) =>
		i < gapped && f.length <= fuzzyTextLimit ? [{ folded: f, original: fields[i], shape: null }] : []
	);
	return { lower: lowerAll, folded: foldedAll, short };
}

/** A query made ready for matching against many rows. */
export type PreparedQuery = {
	lower: string;
	folded: string;
	readings: string[];
	words: string[];
	loose: boolean;
};

// The marks of every drawn row ask for the same query in turn.
let lastQuery: { query: string; prepared: PreparedQuery } | null = null;

export function prepareQuery(query: string): PreparedQuery {
	if (lastQuery?.query === query) return lastQuery.prepared;
	const prepared = makeQuery(query);
	lastQuery = { query, prepared };
	return prepared;
}

function makeQuery(query: string): PreparedQuery {
	const folded = fold(query);
	// A pasted page of text is no query for the looser kinds.
	const loose = [...query].length > 1 && query.length <= 4 * fuzzyQueryLimit;
	const words = loose ? folded.split(/\s+/).filter((w) => w !== '') : [];
	return {
		lower: query.toLowerCase(),
		folded,
		readings: loose ? romajiReadings(folded) : [],
		words: words.length <= 8 && words.every((w) => w.length <= fuzzyQueryLimit) ? words : [],
		loose
	};
}

/** How a row matches: 0, 1 or 2 for the three kinds, with a score for the third; null for no match. */
export function matchKind(texts: RowTexts, q: PreparedQuery): { kind: number; score: number } | null {
	if (texts.lower.includes(q.lower)) return { kind: 0, score: 0 };
	if (!q.loose) return null;
	if ((texts.folded !== texts.lower || q.folded !== q.lower) && texts.folded.includes(q.folded)) {
		return { kind: 1, score: 0 };
	}
	for (const r of q.readings) if (texts.folded.includes(r)) return { kind: 1, score: 0 };
	if (q.words.length === 0) return null;
	// Every word must occur in order in one of the fields before any is scored.
	for (const word of q.words) if (!texts.short.some((f) => inOrder(word, f.folded))) return null;
	let total = 0;
	for (const word of q.words) {
		let best = -Infinity;
		for (const f of texts.short) {
			f.shape ??= textShape(f.folded, f.original.length === f.folded.length ? f.original : f.folded);
			const m = fuzzyMatch(word, f.folded, f.shape);
			if (m && m.score > best) best = m.score;
		}
		total += best;
	}
	return { kind: 2, score: total };
}

function inOrder(word: string, text: string): boolean {
	for (let i = 0, at = -1; i < word.length; i++) {
		at = text.indexOf(word[i], at + 1);
		if (at < 0) return false;
	}
	return true;
}

/**
 * The positions of the rows a query finds, in the order they are shown.
 * Rows of the first two kinds keep the host's order; the third kind is
 * sorted by score, the host's order breaking ties.
 */
export function matchOrder(rows: RowTexts[], query: string): number[] {
	const q = prepareQuery(query);
	const exact: number[] = [];
	const folded: number[] = [];
	const scored: { at: number; score: number }[] = [];
	for (let i = 0; i < rows.length; i++) {
		const m = matchKind(rows[i], q);
		if (m === null) continue;
		if (m.kind === 0) exact.push(i);
		else if (m.kind === 1) folded.push(i);
		else scored.push({ at: i, score: m.score });
	}
	scored.sort((a, b) => b.score - a.score || a.at - b.at);
	return [...exact, ...folded, ...scored.map((s) => s.at)];
}

/** A stretch of a shown text, marked when the query matched it. */
export type Piece = { text: string; marked: boolean };

// Past this many characters a shown text is not looked at for marks: the
// row shows only its start anyway.
const markLimit = 300;

/**
 * The shown text cut into pieces, the characters the query matched marked:
 * found through the folded text and mapped back to the characters shown
 * (ｶﾞｲ is three characters for the query がい).
 */
export function markedPieces(shown: string, query: string): Piece[] {
	if (query.trim() === '' || shown === '') return [{ text: shown, marked: false }];
	const head = shown.length > markLimit ? shown.slice(0, markLimit) : shown;
	const ranges = matchedRanges(head, prepareQuery(query));
	if (ranges.length === 0) return [{ text: shown, marked: false }];
	const pieces: Piece[] = [];
	let at = 0;
	for (const [s, e] of ranges) {
		if (s > at) pieces.push({ text: shown.slice(at, s), marked: false });
		pieces.push({ text: shown.slice(s, e), marked: true });
		at = e;
	}
	if (at < shown.length) pieces.push({ text: shown.slice(at), marked: false });
	return pieces;
}

// The ranges of the original text matched, merged and in order.
function matchedRanges(text: string, q: PreparedQuery): [number, number][] {
	const map = foldWithMap(text);
	const back = (positions: number[]) => positions.map((p) => [map.start[p], map.end[p]] as [number, number]);
	const span = (at: number, length: number) => back(Array.from({ length }, (_, k) => at + k));
	let found = map.text.indexOf(q.folded);
	if (found >= 0 && q.folded !== '') return merge(span(found, q.folded.length));
	if (!q.loose) return [];
	for (const r of q.readings) {
		found = map.text.indexOf(r);
		if (found >= 0) return merge(span(found, r.length));
	}
	const all: [number, number][] = [];
	const shape = textShape(map.text, map.text.length === text.length ? text : map.text);
	for (const word of q.words) {
		found = map.text.indexOf(word);
		if (found >= 0) {
			all.push(...span(found, word.length));
			continue;
		}
		const m = fuzzyMatch(word, map.text, shape, true);
		if (m) all.push(...back(m.positions));
	}
	return merge(all);
}

function merge(ranges: [number, number][]): [number, number][] {
	const sorted = ranges.slice().sort((a, b) => a[0] - b[0]);
	const out: [number, number][] = [];
	for (const [s, e] of sorted) {
		const last = out[out.length - 1];
		if (last && s <= last[1]) last[1] = Math.max(last[1], e);
		else out.push([s, e]);
	}
	return out;
}
