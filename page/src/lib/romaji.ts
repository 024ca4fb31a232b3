// A query typed in ASCII letters read as kana, the way a Japanese input
// method reads romaji: Hepburn and the common input-method spellings (shi
// and si, tsu and tu, chi and ti, n and nn, small kana with x or l, doubled
// consonants as っ, - as the long-vowel mark ー). The kana come out as
// hiragana, like the folded texts they are matched against.

// prettier-ignore
const table: Record<string, string> = {
	a: 'あ', i: 'い', u: 'う', e: 'え', o: 'お',
	ka: 'か', ki: 'き', ku: 'く', ke: 'け', ko: 'こ',
	ga: 'が', gi: 'ぎ', gu: 'ぐ', ge: 'げ', go: 'ご',
	sa: 'さ', si: 'し', shi: 'し', su: 'す', se: 'せ', so: 'そ',
	za: 'ざ', zi: 'じ', ji: 'じ', zu: 'ず', ze: 'ぜ', zo: 'ぞ',
	ta: 'た', ti: 'ち', chi: 'ち', tu: 'つ', tsu: 'つ', te: 'て', to: 'と',
	da: 'だ', di: 'ぢ', du: 'づ', de: 'で', do: 'ど',
	na: 'な', ni: 'に', nu: 'ぬ', ne: 'ね', no: 'の',
	ha: 'は', hi: 'ひ', hu: 'ふ', fu: 'ふ', he: 'へ', ho: 'ほ',
	ba: 'ば', bi: 'び', bu: 'ぶ', be: 'べ', bo: 'ぼ',
	pa: 'ぱ', pi: 'ぴ', pu: 'ぷ', pe: 'ぺ', po: 'ぽ',
	ma: 'ま', mi: 'み', mu: 'む', me: 'め', mo: 'も',
	ya: 'や', yu: 'ゆ', yo: 'よ',
	ra: 'ら', ri: 'り', ru: 'る', re: 'れ', ro: 'ろ',
	wa: 'わ', wi: 'うぃ', we: 'うぇ', wo: 'を',
	vu: 'ゔ', va: 'ゔぁ', vi: 'ゔぃ', ve: 'ゔぇ', vo: 'ゔぉ',
	fa: 'ふぁ', fi: 'ふぃ', fe: 'ふぇ', fo: 'ふぉ',
	kya: 'きゃ', kyu: 'きゅ', kyo: 'きょ',
	gya: 'ぎゃ', gyu: 'ぎゅ', gyo: 'ぎょ',
	sya: 'しゃ', syu: 'しゅ', syo: 'しょ', sha: 'しゃ', shu: 'しゅ', sho: 'しょ', she: 'しぇ',
	ja: 'じゃ', ju: 'じゅ', jo: 'じょ', je: 'じぇ',
	jya: 'じゃ', jyu: 'じゅ', jyo: 'じょ', zya: 'じゃ', zyu: 'じゅ', zyo: 'じょ',
	tya: 'ちゃ', tyu: 'ちゅ', tyo: 'ちょ', cha: 'ちゃ', chu: 'ちゅ', cho: 'ちょ', che: 'ちぇ',
	cya: 'ちゃ', cyu: 'ちゅ', cyo: 'ちょ',
	dya: 'ぢゃ', dyu: 'ぢゅ', dyo: 'ぢょ',
	thi: 'てぃ', dhi: 'でぃ', twu: 'とぅ', dwu: 'どぅ',
	nya: 'にゃ', nyu: 'にゅ', nyo: 'にょ',
	hya: 'ひゃ', hyu: 'ひゅ', hyo: 'ひょ',
	bya: 'びゃ', byu: 'びゅ', byo: 'びょ',
	pya: 'ぴゃ', pyu: 'ぴゅ', pyo: 'ぴょ',
	mya: 'みゃ', myu: 'みゅ', myo: 'みょ',
	rya: 'りゃ', ryu: 'りゅ', ryo: 'りょ',
	xa: 'ぁ', xi: 'ぃ', xu: 'ぅ', xe: 'ぇ', xo: 'ぉ',
	la: 'ぁ', li: 'ぃ', lu: 'ぅ', le: 'ぇ', lo: 'ぉ',
	xya: 'ゃ', xyu: 'ゅ', xyo: 'ょ', lya: 'ゃ', lyu: 'ゅ', lyo: 'ょ',
	xtu: 'っ', xtsu: 'っ', ltu: 'っ', ltsu: 'っ', xwa: 'ゎ', lwa: 'ゎ',
	'-': 'ー'
};

const longest = Math.max(...Object.keys(table).map((k) => k.length));
const vowel = /[aiueo]/;

// The kana of every table entry that starts with an unfinished tail, so
// that "kam", on its way to "kamera", already finds カメラ.
function continuations(tail: string): string[] {
	const kana = new Set<string>();
	for (const [romaji, k] of Object.entries(table)) if (romaji.startsWith(tail)) kana.add(k);
	if (tail === 'n') kana.add('ん');
	return [...kana];
}

/**
 * The kana readings of an ASCII query: one for a query read to its end, one
 * per possible kana when it ends half-way through one, none when it is not
 * romaji at all (a letter no kana starts with, a digit, a space).
 */
export function romajiReadings(query: string): string[] {
	const q = query.toLowerCase();
	if (!/^[a-z'-]+$/.test(q)) return [];
	let kana = '';
	let i = 0;
	while (i < q.length) {
		const c = q[i];
		const next = q[i + 1] ?? '';
		if (c === 'n' && next !== '' && !vowel.test(next) && next !== 'y') {
			// "nn" is ん, and so is n before another consonant or a quote mark;
			// "nna" is ん before な.
			const double = next === 'n' && !vowel.test(q[i + 2] ?? '') && (q[i + 2] ?? '') !== 'y';
			kana += 'ん';
			i += double || next === "'" ? 2 : 1;
			continue;
		}
		if (c === next && c !== 'n' && /[a-z]/.test(c) && !vowel.test(c)) {
			kana += 'っ';
			i += 1;
			continue;
		}
		if (c === 't' && next === 'c' && q[i + 2] === 'h') {
			kana += 'っ';
			i += 1;
			continue;
		}
		let matched = 0;
		for (let size = Math.min(longest, q.length - i); size > 0; size--) {
			const k = table[q.slice(i, i + size)];
			if (k !== undefined) {
				kana += k;
				matched = size;
				break;
			}
		}
		if (matched > 0) {
			i += matched;
			continue;
		}
		// Only the end of the query may be half a kana.
		const tail = q.slice(i);
		const ahead = tail.length <= 3 ? continuations(tail) : [];
		return ahead.map((k) => kana + k);
	}
	return [kana];
}
