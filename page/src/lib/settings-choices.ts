// The choices of the settings dialog's drop-down lists, in list order.

export type Choice = { value: string; label: string };
export type ChoiceGroup = { title: string; choices: Choice[] };

export const shortcutChoices: Choice[] = ['Ctrl+Space', 'Alt+Space', 'Super+Space'].map((s) => ({
	value: s,
	label: s
}));

export const themeColorChoices: Choice[] = [
	{ value: 'zinc', label: 'ジンク (Zinc)' },
	{ value: 'slate', label: 'スレート (Slate)' },
	{ value: 'neutral', label: 'ニュートラル (Neutral)' },
	{ value: 'red', label: 'レッド (Red)' },
	{ value: 'blue', label: 'ブルー (Blue)' },
	{ value: 'green', label: 'グリーン (Green)' },
	{ value: 'yellow', label: 'イエロー (Yellow)' },
	{ value: 'orange', label: 'オレンジ (Orange)' },
	{ value: 'purple', label: 'パープル (Purple)' },
	{ value: 'pink', label: 'ピンク (Pink)' }
];

export const themeModeChoices: Choice[] = [
	{ value: 'system', label: 'システム (System)' },
	{ value: 'dark', label: 'ダーク (Dark)' },
	{ value: 'light', label: 'ライト (Light)' }
];

export const fontChoiceGroups: ChoiceGroup[] = [
	{
		title: 'デフォルト',
		choices: [
			{ value: 'sans', label: 'Sans Serif' },
			{ value: 'serif', label: 'Serif' },
			{ value: 'mono', label: 'Monospace' }
		]
	},
	{
		title: 'Sans Serif',
		choices: [
			{ value: 'inter', label: 'Inter' },
			{ value: 'roboto', label: 'Roboto' },
			{ value: 'open-sans', label: 'Open Sans' },
			{ value: 'lato', label: 'Lato' },
			{ value: 'montserrat', label: 'Montserrat' },
			{ value: 'noto-sans', label: 'Noto Sans (日本語)' },
			{ value: 'ubuntu', label: 'Ubuntu' }
		]
	},
	{
		title: 'プログラミング/等幅',
		choices: [
			{ value: 'fira-code', label: 'Fira Code (リガチャ可)' },
			{ value: 'jetbrains-mono', label: 'JetBrains Mono' },
			{ value: 'hack', label: 'Hack' },
			{ value: 'cascadia-code', label: 'Cascadia Code' },
			{ value: 'source-code-pro', label: 'Source Code Pro' }
		]
	}
];
