import { describe, expect, test } from 'vitest';

// Every colour of the page is one of the named colours of app.css, so that a
// change of the palette is made in one place. A utility of Tailwind's own
// palette (text-zinc-400, bg-black/50) would slip past that place.

// The page's own sources as text, this test and the other tests left out.
const sources: Record<string, string> = import.meta.glob(
	['/src/**/*.{svelte,css,ts}', '!/src/**/*.spec.ts'],
	{
		query: '?raw',
		import: 'default',
		eager: true
	}
);

const utilities = [
	'bg',
	'text',
	'border(?:-[trblxy])?',
	'ring',
	'ring-offset',
	'outline',
	'divide',
	'fill',
	'stroke',
	'from',
	'via',
	'to',
	'placeholder',
	'caret',
	'accent',
	'decoration',
	'shadow'
];
const palette = [
	'black',
	'white',
	'slate',
	'gray',
	'zinc',
	'neutral',
	'stone',
	'red',
	'orange',
	'amber',
	'yellow',
	'lime',
	'green',
	'emerald',
	'teal',
	'cyan',
	'sky',
	'blue',
	'indigo',
	'violet',
	'purple',
	'fuchsia',
	'pink',
	'rose'
];
const rawColour = new RegExp(
	`(?<![\\w-])(?:${utilities.join('|')})-(?:${palette.join('|')})(?:-\\d{2,3})?(?:/\\d+)?(?![\\w-])`,
	'g'
);

describe('colours', () => {
	test('the pattern finds palette utilities and leaves named colours alone', () => {
		const found =
			'bg-zinc-800 hover:text-white bg-black/50 ring-offset-white bg-shade/50 text-control-text whitespace-nowrap'.match(
				rawColour
			);
		expect(found).toEqual(['bg-zinc-800', 'text-white', 'bg-black/50', 'ring-offset-white']);
	});

	test('come only from the named colours', () => {
		const files = Object.entries(sources);
		expect(files.length).toBeGreaterThan(10);
		const raw = files.flatMap(([file, text]) =>
			(text.match(rawColour) ?? []).map((cls) => `${file}: ${cls}`)
		);
		expect(raw).toEqual([]);
	});
});
