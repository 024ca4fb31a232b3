// The folded form of a text that queries are matched against: compatibility
// normalisation (NFKC), then the full lower-case mapping, then katakana as
// hiragana. Full-width and half-width forms, case and compatibility
// characters (㌔) then compare equal, while voiced and plain kana stay apart.
// The host folds file names by the same three steps.

// Katakana with a hiragana of their own (ァ to ヶ) sit 0x60 above it.
function hiragana(text: string): string {
	return text.replace(/[\u30A1-\u30F6]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0x60));
}

/** The folded form of a text; ASCII needs no more than lower-casing. */
export function fold(text: string): string {
	// eslint-disable-next-line no-control-regex
	if (/^[\x00-\x7F]*$/.test(text)) return text.toLowerCase();
	return hiragana(text.normalize('NFKC').toLowerCase());
}

/** A folded text with, for every UTF-16 unit of it, the range of the original that it came from. */
export type FoldedWithMap = { text: string; start: number[]; end: number[] };

// Marks that normalisation joins to the character before them: combining
// marks, and the voiced sound marks, half-width ones included.
const joining = /[\p{M}\u3099-\u309C\uFF9E\uFF9F]/u;

/**
 * The folded form with its way back to the original: the text is folded a
 * character at a time, each with the marks that follow it, so that every
 * folded unit knows which characters it stands for (ｶﾞ becomes one が that
 * stands for two characters; ㌔ two that stand for one).
 */
export function foldWithMap(text: string): FoldedWithMap {
	// eslint-disable-next-line no-control-regex
	if (/^[\x00-\x7F]*$/.test(text)) {
		const start = Array.from({ length: text.length }, (_, i) => i);
		return { text: text.toLowerCase(), start, end: start.map((i) => i + 1) };
	}
	let out = '';
	const start: number[] = [];
	const end: number[] = [];
	let i = 0;
	while (i < text.length) {
		let j = i + (text.codePointAt(i)! > 0xffff ? 2 : 1);
		while (j < text.length && joining.test(String.fromCodePoint(text.codePointAt(j)!))) {
			j += text.codePointAt(j)! > 0xffff ? 2 : 1;
		}
		const piece = fold(text.slice(i, j));
		out += piece;
		for (let k = 0; k < piece.length; k++) {
			start.push(i);
			end.push(j);
		}
		i = j;
	}
	return { text: out, start, end };
}
