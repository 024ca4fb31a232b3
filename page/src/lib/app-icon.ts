// Which of four pictures an open window gets, guessed from its application
// name and title. The first group with a word anywhere in either text wins.

export type AppIcon = 'globe' | 'code' | 'terminal' | 'app-window';

const groups: [AppIcon, string[]][] = [
	['globe', ['chrome', 'edge', 'firefox', 'safari', 'brave', 'browser']],
	['code', ['code', 'cursor', 'intellij', 'sublime', 'studio', 'vim', 'edit']],
	['terminal', ['term', 'powershell', 'bash', 'cmd', 'console', 'alacritty']]
];

export function appIconFor(appName: string, title: string): AppIcon {
	const text = `${appName.toLowerCase()} ${title.toLowerCase()}`;
	for (const [icon, words] of groups) {
		if (words.some((word) => text.includes(word))) return icon;
	}
	return 'app-window';
}
